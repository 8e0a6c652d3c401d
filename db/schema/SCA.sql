-- Operation sites of customers that keep parts of the branch (customer-owned stock): the transaction
-- that sends parts there and the one that brings them back.
CREATE TABLE SCA_LOCAL_OPERACAO_CWS (
    EMPRESA                NUMBER(5) NOT NULL,
    REVENDA                NUMBER(5) NOT NULL,
    ID_LOCAL_OPERACAO      NUMBER(10) NOT NULL,
    DESCRICAO              VARCHAR2(100),
    TIPO_TRANSACAO_ENVIO   VARCHAR2(3),
    TIPO_TRANSACAO_RETORNO VARCHAR2(3),
    CONSTRAINT PK_SCA_LOCAL_OPERACAO_CWS PRIMARY KEY (EMPRESA, REVENDA, ID_LOCAL_OPERACAO)
);
-- The quantity of each item at the customer, with the last invoice that moved it.
CREATE TABLE SCA_CLIENTE_ITENS_CWS (
    EMPRESA            NUMBER(5) NOT NULL,
    REVENDA            NUMBER(5) NOT NULL,
    ID_CLIENTE_CWS     NUMBER(10) NOT NULL,
    ITEM_ESTOQUE       NUMBER(10) NOT NULL,
    QTD_CLIENTE        NUMBER(10),
    NUMERO_NOTA_FISCAL NUMBER(10),
    SERIE_NOTA_FISCAL  VARCHAR2(3),
    DTA_ENTRADA_SAIDA  DATE,
    CONSTRAINT PK_SCA_CLIENTE_ITENS_CWS PRIMARY KEY (EMPRESA, REVENDA, ID_CLIENTE_CWS, ITEM_ESTOQUE)
);
