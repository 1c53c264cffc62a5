# The built-in account of the chapter database has a fixed form: a name of 8 lower-case
# letters or digits (also the schema's name) and, when a password is built in, one of 16
# letters or digits. The values become string literals of the program, so the form also
# keeps quotes, backslashes and other bytes out of them. A value of another form stops the
# configure step with one line that names the variable.
string(LENGTH "${TESSELLA_DB_ACCOUNT}" tessella_account_length)
if(NOT tessella_account_length EQUAL 8 OR NOT TESSELLA_DB_ACCOUNT MATCHES "^[a-z0-9]+$")
  message(FATAL_ERROR "TESSELLA_DB_ACCOUNT must be 8 lower-case letters or digits, not '${TESSELLA_DB_ACCOUNT}'")
endif()
string(LENGTH "${TESSELLA_DB_PASSWORD}" tessella_password_length)
if(NOT TESSELLA_DB_ACCOUNTS STREQUAL "per-user"
   AND (NOT tessella_password_length EQUAL 16 OR NOT TESSELLA_DB_PASSWORD MATCHES "^[A-Za-z0-9]+$"))
  # The password itself is not repeated: it may be the real one.
  message(FATAL_ERROR "TESSELLA_DB_PASSWORD must be 16 letters or digits (it has ${tessella_password_length} characters)")
endif()
