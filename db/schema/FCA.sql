-- Parameters of the branches of the FCA network: the transaction of recall parts, which stay the
-- automaker's stock.
CREATE TABLE FCA_PARAMETRO (
    EMPRESA               NUMBER(5) NOT NULL,
    REVENDA               NUMBER(5) NOT NULL,
    TIPO_TRANSACAO_RECALL VARCHAR2(3),
    UTILIZA_INT_OS_20     VARCHAR2(1),
    CONSTRAINT PK_FCA_PARAMETRO PRIMARY KEY (EMPRESA, REVENDA)
);
