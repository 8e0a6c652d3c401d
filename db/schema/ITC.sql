-- Parts handed to the automaker's parts integration; another component of the suite sends them.
CREATE TABLE ITC_PECAS (
    ID_PECA          NUMBER(10) NOT NULL,
    PARTNUMBER       VARCHAR2(30),
    DESCRICAO        VARCHAR2(100),
    QUANTIDADE       NUMBER(15,4),
    VAL_PECA         NUMBER(15,4),
    TIPO             VARCHAR2(1),
    PECA_DMS         VARCHAR2(20),
    DTA_TRANSMISSAO  DATE,
    CONSTRAINT PK_ITC_PECAS PRIMARY KEY (ID_PECA)
);

-- Invoices queued for the distributor's integration.
CREATE TABLE ITC_NF (
    ID_NF           NUMBER(10) NOT NULL,
    NRO_NF          NUMBER(10),
    SERIE_NF        VARCHAR2(3),
    COD_EMPRESA     NUMBER(5),
    COD_REVENDA     NUMBER(5),
    TIPO_TRANSACAO  VARCHAR2(3),
    CONTADOR        NUMBER(5),
    STATUS          VARCHAR2(1),
    TIPO            VARCHAR2(1),
    MODULO          VARCHAR2(60),
    DESCRICAO       VARCHAR2(100),
    CONSTRAINT PK_ITC_NF PRIMARY KEY (ID_NF)
);
