-- Parameters of the branches of one automaker's network.
CREATE TABLE NIS_PARAMETRO (
    EMPRESA             NUMBER(5) NOT NULL,
    REVENDA             NUMBER(5) NOT NULL,
    UTILIZA_NISSAN_DI   NUMBER(1),
    CONSTRAINT PK_NIS_PARAMETRO PRIMARY KEY (EMPRESA, REVENDA)
);
