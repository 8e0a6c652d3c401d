-- Automaker-specific area (Ford).

CREATE TABLE FOR_PARAMETRO (
    EMPRESA             NUMBER(5) NOT NULL,
    REVENDA             NUMBER(5) NOT NULL,
    UTILIZA_FORDSEIS    VARCHAR2(1),
    -- Loyalty cost of the brand's parts: the loyalty percentage and the adjustment factor chosen by
    -- OPC_CALC_REPOS ("B": FAT_AJUSTE_BA, else FAT_AJUSTE_SP).
    PERC_FIDELIDADE     NUMBER(7,4),
    FAT_AJUSTE_BA       NUMBER(9,6),
    FAT_AJUSTE_SP       NUMBER(9,6),
    OPC_CALC_REPOS      VARCHAR2(1),
    -- "S": counter sales ordered through the parts portal count as unbilled.
    INTEGRA_AUTO_BUSCA  VARCHAR2(1),
    -- The dealer number at the automaker and whether its sales orders go to Salesforce ("S").
    NUMERO_DN           VARCHAR2(10),
    UTILIZA_SALES_FORCE VARCHAR2(1),
    -- Minutes between two exchanges with the automaker: leads, SEIS and scheduling.
    FREQUENCIA_LEADS NUMBER(5),
    FREQUENCIA_SEIS NUMBER(5),
    FREQUENCIA_AGENDA NUMBER(5),
    CONSTRAINT PK_FOR_PARAMETRO PRIMARY KEY (EMPRESA, REVENDA)
);

-- Orders taken through the parts portal and how they are paid.
CREATE TABLE FOR_AUTO_BUSCA_PEDIDO (
    EMPRESA         NUMBER(5) NOT NULL,
    REVENDA         NUMBER(5) NOT NULL,
    ORDER_ID        NUMBER(15) NOT NULL,
    PAYMENT_CODE    VARCHAR2(30),
    CONSTRAINT PK_FOR_AUTO_BUSCA_PEDIDO PRIMARY KEY (EMPRESA, REVENDA, ORDER_ID)
);

-- Sales orders sent to the automaker's Salesforce: "A" waits to be sent again.
CREATE TABLE FOR_SALES_PEDIDO (
    NUMERO_DN           VARCHAR2(10) NOT NULL,
    NUMERO_PEDIDO_DMS   NUMBER(10) NOT NULL,
    STATUS              VARCHAR2(30),
    STATUS_ENVIO        VARCHAR2(1),
    DATA_ENTREGA        DATE,
    CONSTRAINT PK_FOR_SALES_PEDIDO PRIMARY KEY (NUMERO_DN, NUMERO_PEDIDO_DMS)
);

-- The leads and contacts sent to the automaker's lead program (SITUACAO 0: collected, not sent).
CREATE TABLE FOR_FORD_FACIL (
    EMPRESA         NUMBER(5) NOT NULL,
    REVENDA         NUMBER(5) NOT NULL,
    CONTATO         NUMBER(15) NOT NULL,
    PROVIDENCIA     NUMBER(6) NOT NULL,
    INTERESSE       NUMBER(10),
    PROPOSTA        NUMBER(10),
    VEICULO         VARCHAR2(20),
    TIPO_REMESSA    VARCHAR2(2),
    SITUACAO        NUMBER(2),
    CONSTRAINT PK_FOR_FORD_FACIL PRIMARY KEY (EMPRESA, REVENDA, CONTATO, PROVIDENCIA)
);

-- Value tolerance of an incoming parts line and the user told when it is exceeded.
ALTER TABLE FOR_PARAMETRO ADD TOLERANCIA_FP9 NUMBER(15,2);
ALTER TABLE FOR_PARAMETRO ADD USU_EMAIL_FP9 NUMBER(6);
