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
    -- Parts of a workshop order's SIN record: the record, the factory code and the kit.
    ID               NUMBER(10),
    PECA_SIN         VARCHAR2(30),
    COD_PACOTE_DMS   NUMBER(10),
    COD_PACOTE_SIN   NUMBER(10),
    CONSTRAINT PK_ITC_PECAS PRIMARY KEY (ID_PECA)
);

-- Status events of workshop orders waiting for the automakers (DTA_TRANSMISSAO null: pending).
-- Several events of one order may share a second, so these carry no key.
CREATE TABLE ITC_OS_RENAULT (
    EMPRESA             NUMBER(5) NOT NULL,
    REVENDA             NUMBER(5) NOT NULL,
    NRO_OS              NUMBER(10) NOT NULL,
    TIPO                VARCHAR2(2) NOT NULL,
    DTA_INCLUSAO        DATE,
    DTA_TRANSMISSAO     DATE,
    PROTOCOLO_RETORNO   VARCHAR2(100)
);

CREATE TABLE ITC_OS_FCA (
    EMPRESA             NUMBER(5) NOT NULL,
    REVENDA             NUMBER(5) NOT NULL,
    NRO_OS              NUMBER(10) NOT NULL,
    TIPO                VARCHAR2(2) NOT NULL,
    DTA_INCLUSAO        DATE,
    DTA_TRANSMISSAO     DATE,
    PROTOCOLO_RETORNO   VARCHAR2(100)
);

CREATE TABLE ITC_OS_HYUNDAI (
    EMPRESA             NUMBER(5) NOT NULL,
    REVENDA             NUMBER(5) NOT NULL,
    NRO_OS              NUMBER(10) NOT NULL,
    TIPO                VARCHAR2(2) NOT NULL,
    DTA_INCLUSAO        DATE,
    DTA_TRANSMISSAO     DATE,
    PROTOCOLO_RETORNO   VARCHAR2(100)
);

-- Failures the suite's integrator logs per service (a login failure: "LOGIN" and the dealer number).
CREATE TABLE ITC_LOG (
    SERVICO     VARCHAR2(60) NOT NULL,
    DTA_LOG     DATE,
    MENSAGEM    VARCHAR2(2000)
);

-- Invoices queued for the distributor's integration.
CREATE TABLE ITC_NF (
    ID_NF           NUMBER(10) NOT NULL,
    NRO_NF          NUMBER(10),
    SERIE_NF        VARCHAR2(3),
    COD_EMPRESA     NUMBER(5),
    COD_REVENDA     NUMBER(5),
    TIPO_TRANSACAO  VARCHAR2(3),
    CONTADOR        NUMBER(5),
    STATUS          VARCHAR2(1),
    TIPO            VARCHAR2(1),
    MODULO          VARCHAR2(60),
    DESCRICAO       VARCHAR2(100),
    CONSTRAINT PK_ITC_NF PRIMARY KEY (ID_NF)
);

-- A workshop order copied for the automaker's service-order system: the vehicle, the customer and
-- its contacts, one record per request type with its parts, services and complete kits.
CREATE TABLE ITC_VEICULO (
    ID_VEICULO          NUMBER(10) NOT NULL,
    COD_GRUPO_MONTADORA VARCHAR2(20),
    MARCA               VARCHAR2(40),
    MODELO              VARCHAR2(60),
    ANOMODELO           VARCHAR2(9),
    COR                 VARCHAR2(15),
    CHASSI              VARCHAR2(20),
    PLACA               VARCHAR2(8),
    QUILOMETRAGEM       NUMBER(10),
    VALOR               NUMBER(15,2),
    CONSTRAINT PK_ITC_VEICULO PRIMARY KEY (ID_VEICULO)
);

CREATE TABLE ITC_CADCLIENTE (
    CPF_CNPJ              VARCHAR2(20) NOT NULL,
    TIPO_PESSOA           VARCHAR2(1),
    NOME                  VARCHAR2(40),
    TIPOVIA               VARCHAR2(20),
    LOGRADOURO            VARCHAR2(60),
    NUMERO                VARCHAR2(10),
    COMPLEMENTO           VARCHAR2(15),
    BAIRRO                VARCHAR2(60),
    CEP                   VARCHAR2(10),
    MUNICIPIO             VARCHAR2(60),
    UF                    VARCHAR2(2),
    RAMAL                 VARCHAR2(10),
    E_MAIL                VARCHAR2(100),
    IDENTIDADE            VARCHAR2(20),
    SEXO                  VARCHAR2(1),
    DATA_NASCIMENTO       DATE,
    INSCRICAO_ESTADUAL    VARCHAR2(20),
    DATA_INICIO_ATIVIDADE DATE,
    DATA_CADASTRO         DATE,
    STATUS_CADASTRO       VARCHAR2(1),
    SSP                   VARCHAR2(10),
    ESTADO_CIVIL          VARCHAR2(20),
    CONSTRAINT PK_ITC_CADCLIENTE PRIMARY KEY (CPF_CNPJ)
);

CREATE TABLE ITC_CONTATO (
    CPF_CNPJ    VARCHAR2(20) NOT NULL,
    SEQUENCIA   NUMBER(5) NOT NULL,
    VALOR       VARCHAR2(100),
    TIPO        VARCHAR2(1),
    CONSTRAINT PK_ITC_CONTATO PRIMARY KEY (CPF_CNPJ, SEQUENCIA)
);

CREATE TABLE ITC_SIN (
    ID                    NUMBER(10) NOT NULL,
    NUMERO_DN             VARCHAR2(20),
    TIPO                  VARCHAR2(1),
    ID_SIN                NUMBER(15),
    STATUS                VARCHAR2(1),
    DATA                  DATE,
    CPF_CNPJ              VARCHAR2(20),
    CPF_CONSULTOR         VARCHAR2(14),
    NOME_CONSULTOR        VARCHAR2(60),
    ID_VEICULO            NUMBER(10),
    DTA_CRIACAO           DATE,
    DTA_ATUALIZACAO_DMS   DATE,
    ID_SISDIA             NUMBER(15),
    NRO_OS                NUMBER(10),
    TIPO_OS               VARCHAR2(1),
    TIPO_SERVICO_ANTERIOR VARCHAR2(1),
    STATUS_OS             VARCHAR2(1),
    DTA_FECHAMENTO        DATE,
    CONSTRAINT PK_ITC_SIN PRIMARY KEY (ID)
);

CREATE TABLE ITC_SERVICOS (
    ID              NUMBER(10) NOT NULL,
    CONTADOR        NUMBER(5) NOT NULL,
    SERVICO_SIN     VARCHAR2(30),
    TIPO_SERVICO    VARCHAR2(30),
    DESCRICAO       VARCHAR2(100),
    TEMPO           NUMBER(15,4),
    VAL_SERVICO     NUMBER(15,4),
    CODIGO_DMS      NUMBER(10),
    COD_PACOTE_SIN  NUMBER(10),
    COD_PACOTE_DMS  NUMBER(10),
    CONSTRAINT PK_ITC_SERVICOS PRIMARY KEY (ID, CONTADOR)
);

CREATE TABLE ITC_PACOTE (
    ID              NUMBER(10) NOT NULL,
    CONTADOR_PAC    NUMBER(5) NOT NULL,
    CODIGO_DMS      NUMBER(10),
    DESCRICAO       VARCHAR2(100),
    CODIGO_NISSAN   VARCHAR2(30),
    CODIGO_MODELO   VARCHAR2(30),
    CODIGO_VERSAO   VARCHAR2(30),
    COD_PACOTE_SIN  NUMBER(10),
    COD_PACOTE_DMS  NUMBER(10),
    PRECO_PUBLICO   NUMBER(15,2),
    CONSTRAINT PK_ITC_PACOTE PRIMARY KEY (ID, CONTADOR_PAC)
);

CREATE TABLE ITC_PACOTE_ITEM (
    ID                  NUMBER(10) NOT NULL,
    CONTADOR_PAC        NUMBER(5) NOT NULL,
    CONTADOR_ITEM       NUMBER(5) NOT NULL,
    CODIGO_ITEM_DMS     NUMBER(10),
    CODIGO_ITEM_NISSAN  VARCHAR2(30),
    QUANTIDADE          NUMBER(15,4),
    TIPO                VARCHAR2(1),
    CONSTRAINT PK_ITC_PACOTE_ITEM PRIMARY KEY (ID, CONTADOR_PAC, CONTADOR_ITEM)
);
