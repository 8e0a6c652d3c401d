-- Rental parameters of a branch: the form models of rental invoices and bank billets, and how
-- the invoices are checked against their contract movements (A, E, L, N; D or none: no check).
CREATE TABLE LOC_PARAMETRO (
    EMPRESA             NUMBER(5) NOT NULL,
    REVENDA             NUMBER(5) NOT NULL,
    MODELO_NFLOCACAO    NUMBER(5),
    MODELO_BLOQUETO     NUMBER(5),
    METODO_CONSISTE_MOV VARCHAR2(1),
    CONSTRAINT PK_LOC_PARAMETRO PRIMARY KEY (EMPRESA, REVENDA)
);

-- Posting types of rental contracts: credit or debit, and whether the invoice bills them.
CREATE TABLE LOC_TIPO_LANCAMENTO (
    EMPRESA             NUMBER(5) NOT NULL,
    REVENDA             NUMBER(5) NOT NULL,
    TIPO_LANCAMENTO     NUMBER(5) NOT NULL,
    DES_TIPO_LANCAMENTO VARCHAR2(60),
    NATUREZA            VARCHAR2(1),
    FATURAR             VARCHAR2(1),
    CONSTRAINT PK_LOC_TIPO_LANCAMENTO PRIMARY KEY (EMPRESA, REVENDA, TIPO_LANCAMENTO)
);

-- Movements of a rental contract, with the invoice that billed them.
CREATE TABLE LOC_CONTRATO_MOVIMENTO (
    EMPRESA             NUMBER(5) NOT NULL,
    REVENDA             NUMBER(5) NOT NULL,
    CONTRATO            NUMBER(10) NOT NULL,
    MOVIMENTO           NUMBER(10) NOT NULL,
    TIPO_LANCAMENTO     NUMBER(5),
    VAL_LANCAMENTO      NUMBER(15,2),
    NUMERO_NOTA_FISCAL  NUMBER(10),
    SERIE_NOTA_FISCAL   VARCHAR2(3),
    TIPO_TRANSACAO      VARCHAR2(3),
    CONTADOR            NUMBER(5),
    CONSTRAINT PK_LOC_CONTRATO_MOVIMENTO PRIMARY KEY (EMPRESA, REVENDA, CONTRATO, MOVIMENTO)
);
