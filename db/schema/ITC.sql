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

-- Status events of workshop orders waiting for the automakers (DTA_TRANSMISSAO null: pending).
-- Several events of one order may share a second, so these carry no key.
CREATE TABLE ITC_OS_RENAULT (
    EMPRESA             NUMBER(5) NOT NULL,
    REVENDA             NUMBER(5) NOT NULL,
    NRO_OS              NUMBER(10) NOT NULL,
    TIPO                VARCHAR2(2) NOT NULL,
    DTA_INCLUSAO        DATE,
    DTA_TRANSMISSAO     DATE,
    PROTOCOLO_RETORNO   VARCHAR2(100)
);

CREATE TABLE ITC_OS_FCA (
    EMPRESA             NUMBER(5) NOT NULL,
    REVENDA             NUMBER(5) NOT NULL,
    NRO_OS              NUMBER(10) NOT NULL,
    TIPO                VARCHAR2(2) NOT NULL,
    DTA_INCLUSAO        DATE,
    DTA_TRANSMISSAO     DATE,
    PROTOCOLO_RETORNO   VARCHAR2(100)
);

CREATE TABLE ITC_OS_HYUNDAI (
    EMPRESA             NUMBER(5) NOT NULL,
    REVENDA             NUMBER(5) NOT NULL,
    NRO_OS              NUMBER(10) NOT NULL,
    TIPO                VARCHAR2(2) NOT NULL,
    DTA_INCLUSAO        DATE,
    DTA_TRANSMISSAO     DATE,
    PROTOCOLO_RETORNO   VARCHAR2(100)
);

-- Failures the suite's integrator logs per service (a login failure: "LOGIN" and the dealer number).
CREATE TABLE ITC_LOG (
    SERVICO     VARCHAR2(60) NOT NULL,
    DTA_LOG     DATE,
    MENSAGEM    VARCHAR2(2000)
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
