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
    ITEM_SUBSTITUTO      NUMBER(10),
    QUANTIDADE           NUMBER(15,4),
    NUMERO_NOTA_SAIDA    NUMBER(10),
    SERIE_NOTA_SAIDA     VARCHAR2(3),
    TIPO_TRANSACAO_SAIDA VARCHAR2(3),
    CONTADOR_SAIDA       NUMBER(5),
    ORDEM_NOTA_SAIDA     NUMBER(5),
    SITUACAO_ITEM        VARCHAR2(1),
    -- The incoming invoice the part was bought on.
    NUMERO_NOTA_ENTRADA    NUMBER(10),
    SERIE_NOTA_ENTRADA     VARCHAR2(3),
    TIPO_TRANSACAO_ENTRADA VARCHAR2(3),
    CONTADOR_ENTRADA       NUMBER(5),
    CONSTRAINT PK_GMC_RECOMPRA PRIMARY KEY (EMPRESA, REVENDA, RECOMPRA)
);
