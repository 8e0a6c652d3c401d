-- Accounting area.

-- The accounting entries of a booked document (ORIGEM "N": an incoming invoice, by its OPERACAO):
-- a debit and a credit per accounting code.
CREATE TABLE CTB_LANCAMENTO_NF (
    EMPRESA             NUMBER(5) NOT NULL,
    REVENDA             NUMBER(5) NOT NULL,
    ORIGEM              VARCHAR2(1) NOT NULL,
    OPERACAO            NUMBER(10) NOT NULL,
    SEQUENCIA           NUMBER(5) NOT NULL,
    NUMERO_NOTA_FISCAL  NUMBER(10),
    CODIGO_CONTABIL     NUMBER(6),
    CODFISCAL_OPERACAO  NUMBER(6),
    CONTA               VARCHAR2(20),
    NATUREZA            VARCHAR2(1),
    VALOR               NUMBER(15,2),
    DTA_LANCAMENTO      DATE,
    USUARIO             NUMBER(6),
    CONSTRAINT PK_CTB_LANCAMENTO_NF PRIMARY KEY (EMPRESA, REVENDA, ORIGEM, OPERACAO, SEQUENCIA)
);
