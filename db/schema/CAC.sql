-- Customer-service area: contacts, their follow-ups, the branch's contact parameters and the SMS
-- providers the messages of contacts and follow-ups are sent through.

CREATE TABLE CAC_CONTATO (
    EMPRESA                         NUMBER(5) NOT NULL,
    REVENDA                         NUMBER(5) NOT NULL,
    CONTATO                         NUMBER(15) NOT NULL,
    DTA_CONTATO                     DATE,
    DTA_NOVO_CONTATO                DATE,
    SITUACAO                        VARCHAR2(1),
    DES_CONTATO                     VARCHAR2(2000),
    ATIVO_PASSIVO                   VARCHAR2(1),
    DEPARTAMENTO                    NUMBER(6),
    TIPO_CONTATO                    NUMBER(6),
    SUB_TIPO_CONTATO                NUMBER(6),
    USUARIO_ABRIU                   NUMBER(6),
    USUARIO_ENCAMINHADO_ORIGINAL    NUMBER(6),
    USUARIO_ENCAMINHADO             NUMBER(6),
    CLIENTE                         NUMBER(10),
    FORMA_CONTATO                   NUMBER(6),
    FORMA_CADASTRO                  VARCHAR2(1),
    ANO_AGENDAMENTO                 NUMBER(4),
    MES_AGENDAMENTO                 NUMBER(2),
    ORIGEM_TRAFEGO                  NUMBER(6),
    ORIGEM                          VARCHAR2(1),
    TIPO_REVISAO_SERVICO            NUMBER(6),
    CHASSI                          VARCHAR2(30),
    CAMPANHA                        NUMBER(10),
    CONTATO_REPARO_PEND             NUMBER(15),
    EMPRESA_REPARO_PEND             NUMBER(5),
    REVENDA_REPARO_PEND             NUMBER(5),
    CONTATO_POSVENDA                NUMBER(15),
    AGENDA_PESQUISA                 NUMBER(10),
    DTA_FECHAMENTO                  DATE,
    NRO_OS                          NUMBER(10),
    PAIS_CELULAR_SMS                NUMBER(4),
    DDD_CELULAR_SMS                 NUMBER(4),
    CELULAR_SMS                     NUMBER(12),
    TIPO_SMS                        VARCHAR2(1),
    STATUS_SMS                      VARCHAR2(1),
    DTA_ENVIO_SMS                   DATE,
    CAMPANHA_RECALL                 VARCHAR2(30),
    CONTATO_ORIGEM_SMS              NUMBER(15),
    CONSTRAINT PK_CAC_CONTATO PRIMARY KEY (EMPRESA, REVENDA, CONTATO)
);

CREATE TABLE CAC_PROVIDENCIA (
    EMPRESA                 NUMBER(5) NOT NULL,
    REVENDA                 NUMBER(5) NOT NULL,
    CONTATO                 NUMBER(15) NOT NULL,
    PROVIDENCIA             NUMBER(6) NOT NULL,
    USUARIO                 NUMBER(6),
    FORMA_CONTATO           NUMBER(6),
    TIPO_PROVIDENCIA        VARCHAR2(1),
    SUB_TIPO_PROVIDENCIA    VARCHAR2(1),
    DTA_PROVIDENCIA         DATE,
    DES_PROVIDENCIA         VARCHAR2(2000),
    ATIVO_PASSIVO           VARCHAR2(1),
    USUARIO_ENCAMINHADO     NUMBER(6),
    POSSIBILIDADE_FECHAR    NUMBER(3),
    AGENDA_TIPO_PROV        VARCHAR2(1),
    PAIS_CELULAR_SMS        NUMBER(4),
    DDD_CELULAR_SMS         NUMBER(4),
    CELULAR_SMS             NUMBER(12),
    TIPO_SMS                VARCHAR2(1),
    STATUS_SMS              VARCHAR2(1),
    DTA_ENVIO_SMS           DATE,
    CONSTRAINT PK_CAC_PROVIDENCIA PRIMARY KEY (EMPRESA, REVENDA, CONTATO, PROVIDENCIA)
);

-- SMS_FREQUENCIA_ENVIO: minutes between two sending rounds of the branch's pending SMS.
CREATE TABLE CAC_PARAMETRO (
    EMPRESA                 NUMBER(5) NOT NULL,
    REVENDA                 NUMBER(5) NOT NULL,
    FORMA_CONTATO_CON       NUMBER(6),
    TIPO_CONTATO_CON        NUMBER(6),
    SUB_TIPO_CONTATO_CON    NUMBER(6),
    ORIGEM_TRAFEGO_CON      NUMBER(6),
    FORMA_CONTATO_SEG       NUMBER(6),
    TIPO_CONTATO_SEG        NUMBER(6),
    SUB_TIPO_CONTATO_SEG    NUMBER(6),
    ORIGEM_TRAFEGO_SEG      NUMBER(6),
    MOSTRAR_CAMPANHAS       VARCHAR2(1),
    SMS_FREQUENCIA_ENVIO    NUMBER(5),
    CONSTRAINT PK_CAC_PARAMETRO PRIMARY KEY (EMPRESA, REVENDA)
);

-- The address each SMS provider of a branch takes the messages at.
CREATE TABLE CAC_PROVEDOR_SMS (
    EMPRESA     NUMBER(5) NOT NULL,
    REVENDA     NUMBER(5) NOT NULL,
    PROVEDOR    VARCHAR2(30) NOT NULL,
    URL_ENVIO   VARCHAR2(255) NOT NULL,
    CONSTRAINT PK_CAC_PROVEDOR_SMS PRIMARY KEY (EMPRESA, REVENDA, PROVEDOR)
);
