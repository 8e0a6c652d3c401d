-- Parts handed to the automaker's parts integration; another component of the suite sends them.
CREATE TABLE ITC_PECAS (
    ID_PECA          NUMBER(10) NOT NULL,
    PARTNUMBER       VARCHAR2(30),
    DESCRICAO        VARCHAR2(100),
    QUANTIDADE       NUMBER(15,4),
    VAL_PECA         NUMBER(15,4),
    TIPO             VARCHAR2(1),
    PECA_DMS         VARCHAR2(20),
    DTA_TRANSMISSAO  DATE,
    CONSTRAINT PK_ITC_PECAS PRIMARY KEY (ID_PECA)
);
