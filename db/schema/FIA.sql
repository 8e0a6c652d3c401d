-- Invoices queued for the automaker's own integration; a job outside the program sends them.
CREATE TABLE FIA_XML (
    ID_FIA_XML         NUMBER(10) NOT NULL,
    EMPRESA             NUMBER(5) NOT NULL,
    REVENDA             NUMBER(5) NOT NULL,
    NUMERO_NOTA_FISCAL  NUMBER(10) NOT NULL,
    SERIE_NOTA_FISCAL   VARCHAR2(3) NOT NULL,
    TIPO_TRANSACAO      VARCHAR2(3) NOT NULL,
    CONTADOR            NUMBER(5) NOT NULL,
    TIPO_NOTA           VARCHAR2(1),
    STATUS_ENVIO        VARCHAR2(1),
    STATUS_NOTA         VARCHAR2(1),
    CONSTRAINT PK_FIA_XML PRIMARY KEY (ID_FIA_XML)
);
