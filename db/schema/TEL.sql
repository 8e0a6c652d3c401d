-- Tele-sales parameters: OPCAO_CUSTO M average, U last purchase, R repurchase cost.
CREATE TABLE TEL_PARAMETRO (
    EMPRESA         NUMBER(5) NOT NULL,
    REVENDA         NUMBER(5) NOT NULL,
    OPCAO_CUSTO     VARCHAR2(1),
    CONSTRAINT PK_TEL_PARAMETRO PRIMARY KEY (EMPRESA, REVENDA)
);
