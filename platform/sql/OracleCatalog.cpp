#include "platform/sql/OracleCatalog.h"

QStringList OracleCatalogStatements() {
    return {
        QStringLiteral("CREATE TEMP TABLE DUAL (DUMMY VARCHAR2(1))"),
        QStringLiteral("INSERT INTO temp.DUAL (DUMMY) VALUES ('X')"),
        // Session views: this connection's own session, as Oracle shows it to the session.
        QStringLiteral("CREATE TEMP VIEW V$MYSTAT AS "
                       "SELECT USERENV('SID') AS SID, 0 AS \"STATISTIC#\", 0 AS VALUE"),
        QStringLiteral("CREATE TEMP VIEW GV$SESSION AS "
                       "SELECT 1 AS INST_ID, USERENV('SID') AS SID, USERENV('SESSIONID') AS AUDSID, "
                       "USERENV('CURRENT_USER') AS USERNAME, 'ACTIVE' AS STATUS"),
        QStringLiteral("CREATE TEMP VIEW V$INSTANCE AS "
                       "SELECT 1 AS INSTANCE_NUMBER, 'QUELTA' AS INSTANCE_NAME, 'localhost' AS HOST_NAME, "
                       "'12.2.0.1.0' AS VERSION, 'OPEN' AS STATUS"),
        // Primary keys of the file's tables; SQLite keeps no constraint names, so each is PK_<table>.
        QStringLiteral("CREATE TEMP VIEW USER_CONSTRAINTS AS "
                       "SELECT 'PK_' || UPPER(M.NAME) AS CONSTRAINT_NAME, 'P' AS CONSTRAINT_TYPE, "
                       "UPPER(M.NAME) AS TABLE_NAME, 'ENABLED' AS STATUS "
                       "FROM main.sqlite_master M WHERE M.TYPE = 'table' AND M.NAME NOT LIKE 'sqlite_%' "
                       "AND EXISTS (SELECT 1 FROM pragma_table_info(M.NAME, 'main') C WHERE C.PK > 0)"),
        QStringLiteral("CREATE TEMP VIEW USER_CONS_COLUMNS AS "
                       "SELECT 'PK_' || UPPER(M.NAME) AS CONSTRAINT_NAME, UPPER(M.NAME) AS TABLE_NAME, "
                       "UPPER(C.NAME) AS COLUMN_NAME, C.PK AS POSITION "
                       "FROM main.sqlite_master M, pragma_table_info(M.NAME, 'main') C "
                       "WHERE M.TYPE = 'table' AND M.NAME NOT LIKE 'sqlite_%' AND C.PK > 0"),
        // Columns of the file's tables, for the questions whether a table has a column.
        QStringLiteral("CREATE TEMP VIEW USER_TAB_COLUMNS AS "
                       "SELECT UPPER(M.NAME) AS TABLE_NAME, UPPER(C.NAME) AS COLUMN_NAME, "
                       "UPPER(C.TYPE) AS DATA_TYPE, C.CID + 1 AS COLUMN_ID "
                       "FROM main.sqlite_master M, pragma_table_info(M.NAME, 'main') C "
                       "WHERE M.TYPE = 'table' AND M.NAME NOT LIKE 'sqlite_%'"),
    };
}
