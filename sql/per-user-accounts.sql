-- Opt-in: every user of the program connects as a database account of their own, for a
-- program built with -DTESSELLA_DB_ACCOUNTS=per-user, which holds no password. The
-- server then checks each user's password itself, and no account can read another's.
-- Run it once as an administrator in the chapter schema, after schema.sql (MariaDB 10.3
-- or later):
--   SOURCE sql/per-user-accounts.sql;
-- It
--   - renames the table `users` to `user_rows` and puts a view `users` in its place that
--     shows each account only its own row (uid, user, level: no password), through
--     SQL SECURITY DEFINER, so the accounts need no right on `user_rows`;
--   - makes a role `tessella_user` with what the program needs: SELECT on users (the
--     view), filme, kapitel and INSERT on the four columns of logs the program fills;
--   - adds a trigger that writes the caller's own uid into every log row;
--   - adds the procedure tessella_add_user(name, password, hosts, uid, level) for the
--     administrator: a row in user_rows (uid NULL: the next free one) and an account of
--     that name and password on each of the comma-separated hosts, with the role and
--     connection and statement-time limits, for example
--       CALL tessella_add_user('anna', 'her password', '%', NULL, 0);
-- Rows already in `users` keep their uid; give each of them an account with
-- CREATE USER ... IDENTIFIED BY ..., GRANT tessella_user TO ...,
-- SET DEFAULT ROLE tessella_user FOR ... and clear its `pass`.

RENAME TABLE users TO user_rows;

CREATE OR REPLACE SQL SECURITY DEFINER VIEW users AS
  SELECT uid, `user`, `level` FROM user_rows
  WHERE `user` COLLATE utf8mb4_bin = CONVERT(SUBSTRING_INDEX(SESSION_USER(), '@', 1) USING utf8mb4);

CREATE ROLE IF NOT EXISTS tessella_user;
DELIMITER //
BEGIN NOT ATOMIC
  DECLARE schema_name TEXT DEFAULT CONCAT('`', REPLACE(DATABASE(), '`', '``'), '`');
  EXECUTE IMMEDIATE CONCAT('GRANT SELECT ON ', schema_name, '.users TO tessella_user');
  EXECUTE IMMEDIATE CONCAT('GRANT SELECT ON ', schema_name, '.filme TO tessella_user');
  EXECUTE IMMEDIATE CONCAT('GRANT SELECT ON ', schema_name, '.kapitel TO tessella_user');
  EXECUTE IMMEDIATE CONCAT('GRANT INSERT (l_uid, datum, uhr, log) ON ', schema_name, '.logs TO tessella_user');
END//

-- Every log row carries the uid of the account that writes it; an account without a row
-- in user_rows cannot write one.
CREATE OR REPLACE TRIGGER logs_caller_uid BEFORE INSERT ON logs FOR EACH ROW
BEGIN
  DECLARE caller INT DEFAULT (SELECT uid FROM user_rows WHERE `user` COLLATE utf8mb4_bin =
                              CONVERT(SUBSTRING_INDEX(SESSION_USER(), '@', 1) USING utf8mb4) LIMIT 1);
  IF caller IS NULL THEN
    SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'Only a user of the chapter database writes log rows.';
  END IF;
  SET NEW.l_uid = caller;
END//

CREATE OR REPLACE PROCEDURE tessella_add_user(IN user_name VARCHAR(64), IN user_password TEXT, IN host_list TEXT,
                                              IN user_id INT, IN user_level INT)
BEGIN
  DECLARE hosts TEXT DEFAULT CONCAT(host_list, ',');
  DECLARE host_name TEXT;
  DECLARE grantee TEXT;
  INSERT INTO user_rows (uid, `user`, pass, `level`) VALUES (user_id, user_name, '', COALESCE(user_level, 0));
  WHILE hosts <> '' DO
    SET host_name = TRIM(SUBSTRING_INDEX(hosts, ',', 1));
    SET hosts = SUBSTRING(hosts, LOCATE(',', hosts) + 1);
    IF host_name <> '' THEN
      SET grantee = CONCAT(QUOTE(user_name), '@', QUOTE(host_name));
      EXECUTE IMMEDIATE CONCAT('CREATE USER ', grantee, ' IDENTIFIED BY ', QUOTE(user_password),
                               ' WITH MAX_USER_CONNECTIONS 5 MAX_STATEMENT_TIME 10');
      EXECUTE IMMEDIATE CONCAT('GRANT tessella_user TO ', grantee);
      EXECUTE IMMEDIATE CONCAT('SET DEFAULT ROLE tessella_user FOR ', grantee);
    END IF;
  END WHILE;
END//
DELIMITER ;
