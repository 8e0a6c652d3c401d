-- Commands to the ERP integration service and its answers: the service reads a command row,
-- writes its answer and then fills the command's STATUS.
CREATE TABLE IWS_COMANDO (
    ID              NUMBER(15) NOT NULL,
    PROCESSO        VARCHAR2(30),
    COMPLEMENTO_SQL VARCHAR2(4000),
    STATUS          VARCHAR2(30),
    CONSTRAINT PK_IWS_COMANDO PRIMARY KEY (ID)
);

CREATE TABLE IWS_SAP_RETORNO (
    ID_REGISTRO     VARCHAR2(60) NOT NULL,
    MESSAGE_V1      VARCHAR2(50),
    MESSAGE_V2      VARCHAR2(50),
    MESSAGE_V3      VARCHAR2(50),
    MESSAGE_V4      VARCHAR2(50),
    CONSTRAINT PK_IWS_SAP_RETORNO PRIMARY KEY (ID_REGISTRO)
);
