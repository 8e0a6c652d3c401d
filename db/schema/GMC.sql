-- Processes of the brand integration already run, by process date and identification.
CREATE TABLE GMC_LOG (
    EMPRESA         NUMBER(5) NOT NULL,
    REVENDA         NUMBER(5) NOT NULL,
    DTA_PROCESSO    DATE NOT NULL,
    IDENTIFICACAO   VARCHAR2(60) NOT NULL,
    OBSERVACAO      VARCHAR2(200),
    CONSTRAINT PK_GMC_LOG PRIMARY KEY (EMPRESA, REVENDA, DTA_PROCESSO, IDENTIFICACAO)
);
-- Parts the branch sells back to the automaker; an exit invoice that takes a line fills its exit columns.
CREATE TABLE GMC_RECOMPRA (
    EMPRESA              NUMBER(5) NOT NULL,
    REVENDA              NUMBER(5) NOT NULL,
    RECOMPRA             NUMBER(10) NOT NULL,
    ITEM_ESTOQUE         NUMBER(10),
    QUANTIDADE           NUMBER(15,4),
    NUMERO_NOTA_SAIDA    NUMBER(10),
    SERIE_NOTA_SAIDA     VARCHAR2(3),
    TIPO_TRANSACAO_SAIDA VARCHAR2(3),
    CONTADOR_SAIDA       NUMBER(5),
    ORDEM_NOTA_SAIDA     NUMBER(5),
    SITUACAO_ITEM        VARCHAR2(1),
    CONSTRAINT PK_GMC_RECOMPRA PRIMARY KEY (EMPRESA, REVENDA, RECOMPRA)
);

-- Value tolerance of an incoming parts line and the user told when it is exceeded.
CREATE TABLE GMC_PARAMETRO (
    EMPRESA         NUMBER(5) NOT NULL,
    REVENDA         NUMBER(5) NOT NULL,
    TOLERANCIA_NP   NUMBER(15,2),
    USU_EMAIL_NP    NUMBER(6),
    CONSTRAINT PK_GMC_PARAMETRO PRIMARY KEY (EMPRESA, REVENDA)
);
