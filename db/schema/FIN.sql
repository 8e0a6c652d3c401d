-- Finance area.

-- Financial indices of a company (rates and currencies the other areas convert by).
CREATE TABLE FIN_INDICE_FINANCEIRO (
    EMPRESA         NUMBER(5) NOT NULL,
    INDICE          NUMBER(6) NOT NULL,
    DES_INDICE      VARCHAR2(40),
    CONSTRAINT PK_FIN_INDICE_FINANCEIRO PRIMARY KEY (EMPRESA, INDICE)
);

-- Receivables of a customer: the open balance of each title and when it falls due; they give the
-- customer's credit position.
CREATE TABLE FIN_TITULO (
    EMPRESA         NUMBER(5) NOT NULL,
    REVENDA         NUMBER(5) NOT NULL,
    TITULO          NUMBER(10) NOT NULL,
    CLIENTE         NUMBER(10) NOT NULL,
    DTA_VENCIMENTO  DATE,
    VAL_SALDO       NUMBER(15,2),
    CONSTRAINT PK_FIN_TITULO PRIMARY KEY (EMPRESA, REVENDA, TITULO)
);

CREATE TABLE FIN_CAIXA (
    EMPRESA         NUMBER(5) NOT NULL,
    REVENDA         NUMBER(5) NOT NULL,
    CAIXA           NUMBER(5) NOT NULL,
    DES_CAIXA       VARCHAR2(60),
    -- The desk's fiscal printer and the folder of its control file.
    IMPRESSORA      NUMBER(6),
    PASTA_ARQ_CRIPTOGRF_ECF VARCHAR2(255),
    CONSTRAINT PK_FIN_CAIXA PRIMARY KEY (EMPRESA, REVENDA, CAIXA)
);

-- The payment conditions of a branch that are card payments.
CREATE TABLE FIN_REF_PAGTO_CARTAO (
    EMPRESA         NUMBER(5) NOT NULL,
    REVENDA         NUMBER(5) NOT NULL,
    CONDICAO        NUMBER(6) NOT NULL,
    CONSTRAINT PK_FIN_REF_PAGTO_CARTAO PRIMARY KEY (EMPRESA, REVENDA, CONDICAO)
);

-- Origins of finance launches: "S" when purchase requests take from the budget balance.
CREATE TABLE FIN_ORIGEM (
    EMPRESA                     NUMBER(5) NOT NULL,
    REVENDA                     NUMBER(5) NOT NULL,
    ORIGEM                      NUMBER(6) NOT NULL,
    DES_ORIGEM                  VARCHAR2(60),
    PROCESSO_AUTOMATICO_SALDO   VARCHAR2(1),
    CONSTRAINT PK_FIN_ORIGEM PRIMARY KEY (EMPRESA, REVENDA, ORIGEM)
);

ALTER TABLE FIN_TITULO ADD COLUMN NOSSONUMERO NUMBER(20);
ALTER TABLE FIN_TITULO ADD COLUMN DV_NOSSO_NUMERO VARCHAR2(2);
