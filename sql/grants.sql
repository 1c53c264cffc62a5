-- Least privilege for the program's built-in account. Everyone who has the program can
-- read that account's name and password from it, so the account may do only what the
-- program does: read users, filme and kapitel, and add rows to the activity log.
--
-- Run it as an administrator in the chapter schema, after creating the account for each
-- host it connects from, with the account name and those hosts as session variables:
--   CREATE USER 'chapters'@'localhost' IDENTIFIED BY '...';
--   CREATE USER 'chapters'@'127.0.0.1' IDENTIFIED BY '...';
--   CREATE USER 'chapters'@'%' IDENTIFIED BY '...';
--   SET @account = 'chapters', @hosts = 'localhost,127.0.0.1,%';  -- or 'localhost,10.0.0.%'
--   SOURCE sql/grants.sql;
-- An account for '%' alone loses to the anonymous ''@'localhost' accounts of a freshly
-- installed server on connections from its own machine: give it 'localhost' and
-- '127.0.0.1' too, or drop the anonymous accounts.
-- Optional: @max_user_connections (default 20) per account and host, and
-- @max_statement_time (seconds, default 10).
--
-- Without these grants (SELECT on the schema, INSERT on logs) the account could read the
-- whole activity log, lock it (SELECT ... FOR UPDATE) so that every export waits and
-- fails, insert a row with the largest lid so that no export can log again, insert
-- hundreds of megabytes at once, run unbounded queries and hold every connection of the
-- server. Here it gets:
--   SELECT on users, filme, kapitel;
--   INSERT on the four columns of logs the program fills (l_uid, datum, uhr, log): no
--   SELECT on logs (so no reading and no locking), no lid;
--   MAX_USER_CONNECTIONS and MAX_STATEMENT_TIME;
-- and a trigger refuses log rows that the program cannot produce.
-- MariaDB 10.2 or later (BEGIN NOT ATOMIC, EXECUTE IMMEDIATE).

DELIMITER //
-- Whether the log row `row_id` holds this user's text: after its connection broke during
-- the commit of a log row, the program asks this (it may not read `logs`) before it
-- writes the row again.
CREATE OR REPLACE FUNCTION tessella_log_written(row_id BIGINT, user_id INT, text TEXT) RETURNS INT
  READS SQL DATA SQL SECURITY DEFINER
  RETURN EXISTS (SELECT 1 FROM logs WHERE lid = row_id AND l_uid = user_id AND log = text)//

BEGIN NOT ATOMIC
  DECLARE schema_name TEXT DEFAULT CONCAT('`', REPLACE(DATABASE(), '`', '``'), '`');
  DECLARE hosts TEXT DEFAULT CONCAT(COALESCE(@hosts, ''), ',');
  DECLARE host_name TEXT;
  DECLARE grantee TEXT;
  IF DATABASE() IS NULL OR COALESCE(@account, '') = '' OR COALESCE(@hosts, '') = '' THEN
    SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'Set @account and @hosts and run this in the chapter schema.';
  END IF;
  WHILE hosts <> '' DO
    SET host_name = TRIM(SUBSTRING_INDEX(hosts, ',', 1));
    SET hosts = SUBSTRING(hosts, LOCATE(',', hosts) + 1);
    IF host_name <> '' THEN
      SET grantee = CONCAT(QUOTE(@account), '@', QUOTE(host_name));
      EXECUTE IMMEDIATE CONCAT('REVOKE ALL PRIVILEGES, GRANT OPTION FROM ', grantee);
      EXECUTE IMMEDIATE CONCAT('GRANT SELECT ON ', schema_name, '.users TO ', grantee);
      EXECUTE IMMEDIATE CONCAT('GRANT SELECT ON ', schema_name, '.filme TO ', grantee);
      EXECUTE IMMEDIATE CONCAT('GRANT SELECT ON ', schema_name, '.kapitel TO ', grantee);
      EXECUTE IMMEDIATE CONCAT('GRANT INSERT (l_uid, datum, uhr, log) ON ', schema_name, '.logs TO ', grantee);
      EXECUTE IMMEDIATE CONCAT('GRANT EXECUTE ON FUNCTION ', schema_name, '.tessella_log_written TO ', grantee);
      EXECUTE IMMEDIATE CONCAT('ALTER USER ', grantee, ' WITH MAX_USER_CONNECTIONS ',
                               CAST(COALESCE(@max_user_connections, 20) AS UNSIGNED), ' MAX_STATEMENT_TIME ',
                               CAST(COALESCE(@max_statement_time, 10) AS DECIMAL(10, 3)));
    END IF;
  END WHILE;
END//

-- A log row of the program: an existing user, and "fid=" + the movie number as typed
-- (an integer text: blanks, sign, base prefix, digits; under 256 characters) + the
-- suffix of one of the seven exports.
CREATE OR REPLACE TRIGGER logs_program_rows_only BEFORE INSERT ON logs FOR EACH ROW
BEGIN
  IF NEW.log IS NULL
     OR NEW.log NOT REGEXP '^fid=[-+$%&xX0-9a-fA-F \t]{1,255}:down>CLI:(ogg|xml|names|BD>ogg|BD>xml|DVD>ogg|DVD>xml)$'
     OR NOT EXISTS (SELECT 1 FROM users WHERE uid = NEW.l_uid) THEN
    SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'Not an activity log row of tessellaPilotCLI.';
  END IF;
END//
DELIMITER ;
