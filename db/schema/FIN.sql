-- Finance area.

-- Financial indices of a company (rates and currencies the other areas convert by).
CREATE TABLE FIN_INDICE_FINANCEIRO (
    EMPRESA         NUMBER(5) NOT NULL,
    INDICE          NUMBER(6) NOT NULL,
    DES_INDICE      VARCHAR2(40),
    CONSTRAINT PK_FIN_INDICE_FINANCEIRO PRIMARY KEY (EMPRESA, INDICE)
);
