-- Parts the branch sells back to the automaker; an exit invoice that takes a line fills its exit columns.
CREATE TABLE MBB_RECOMPRA (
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
    CONSTRAINT PK_MBB_RECOMPRA PRIMARY KEY (EMPRESA, REVENDA, RECOMPRA)
);

-- The branch's automaker-integration parameters: the file counter restarts at each month-end closing.
CREATE TABLE MBB_PARAMETRO (
    EMPRESA                 NUMBER(5) NOT NULL,
    REVENDA                 NUMBER(5) NOT NULL,
    CONTADOR_ARQUIVO_VEGA   NUMBER(10),
    CONSTRAINT PK_MBB_PARAMETRO PRIMARY KEY (EMPRESA, REVENDA)
);
