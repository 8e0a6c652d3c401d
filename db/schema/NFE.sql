-- NF-e web services: the authorizers' addresses and receiving bodies, the branch's NF-e and
-- download switches, and the documents the distribution service delivers to the branch.

-- One row per authorizer state; PRO_ columns serve production, HOM_ columns homologation.
CREATE TABLE GER_NFE_WEBSERVICE (
    WS_UF                       VARCHAR2(2) NOT NULL,
    VERSAO                      VARCHAR2(10),
    TIPO_SINCRONIA              VARCHAR2(1),
    -- "SV": the state is served by the national virtual authorizer.
    TIPO_AUTORIZADO             VARCHAR2(2),
    PRO_NFERECEPCAO             VARCHAR2(255),
    HOM_NFERECEPCAO             VARCHAR2(255),
    PRO_NFERETRECEPCAO          VARCHAR2(255),
    HOM_NFERETRECEPCAO          VARCHAR2(255),
    PRO_NFECANCELAMENTO         VARCHAR2(255),
    HOM_NFECANCELAMENTO         VARCHAR2(255),
    PRO_NFEINUTILIZACAO         VARCHAR2(255),
    HOM_NFEINUTILIZACAO         VARCHAR2(255),
    PRO_NFECONSULTAPROTOCOLO    VARCHAR2(255),
    HOM_NFECONSULTAPROTOCOLO    VARCHAR2(255),
    PRO_NFESTATUSSERVICO        VARCHAR2(255),
    HOM_NFESTATUSSERVICO        VARCHAR2(255),
    PRO_NFEEVENTO               VARCHAR2(255),
    HOM_NFEEVENTO               VARCHAR2(255),
    PRO_CARTA_CORRECAO          VARCHAR2(255),
    HOM_CARTA_CORRECAO          VARCHAR2(255),
    PRO_MANIFESTO_DEST          VARCHAR2(255),
    HOM_MANIFESTO_DEST          VARCHAR2(255),
    PRO_DISTRIBUICAO_NFE        VARCHAR2(255),
    HOM_DISTRIBUICAO_NFE        VARCHAR2(255),
    PRO_DISTRIBUICAO_CTE        VARCHAR2(255),
    HOM_DISTRIBUICAO_CTE        VARCHAR2(255),
    -- Receiving bodies (cOrgao) of the events, cancellations, manifestations and corrections.
    PRO_ORGAO_EVENTO            VARCHAR2(2),
    HOM_ORGAO_EVENTO            VARCHAR2(2),
    PRO_ORGAO_CANCEL            VARCHAR2(2),
    HOM_ORGAO_CANCEL            VARCHAR2(2),
    PRO_ORGAO_MANDEST           VARCHAR2(2),
    HOM_ORGAO_MANDEST           VARCHAR2(2),
    PRO_ORGAO_CCORRECAO         VARCHAR2(2),
    HOM_ORGAO_CCORRECAO         VARCHAR2(2),
    CONSTRAINT PK_GER_NFE_WEBSERVICE PRIMARY KEY (WS_UF)
);

ALTER TABLE GER_ESTADO ADD ORGAO_RECEPCAO_EVENTO_NFE VARCHAR2(2);

-- The branch's authorizer states, local time offset for events (minutes west of UTC, 0: the
-- system's), DANFE logo, and "S" to register downloaded documents of the company's other branches.
ALTER TABLE GER_REVENDA ADD NFE_UF_NORMAL VARCHAR2(2);
ALTER TABLE GER_REVENDA ADD NFE_UF_CONTINGENCIA VARCHAR2(2);
ALTER TABLE GER_REVENDA ADD FUSO_HORARIO NUMBER(5);
ALTER TABLE GER_REVENDA ADD LOGOMARCA VARCHAR2(4000);
ALTER TABLE GER_REVENDA ADD DOWNLOAD_RAIZ_CNPJ VARCHAR2(1);

-- Documents the distribution service delivered to a branch: full NF-e and CT-e (NFE_DOWNLOAD 'S')
-- and NF-e summaries (STATUS_DOCTO the summary's situation).
CREATE TABLE FAT_NFE_DOWNLOAD (
    EMPRESA                     NUMBER(5) NOT NULL,
    REVENDA                     NUMBER(5) NOT NULL,
    CHAVE_NFE                   VARCHAR2(44) NOT NULL,
    NRO_DOCUMENTO               NUMBER(10),
    SERIE_DOCUMENTO             NUMBER(5),
    VAL_DOCUMENTO               NUMBER(15,2),
    DT_EMISSAO                  DATE,
    STATUS_DOCTO                VARCHAR2(2),
    COD_MODELO_NF_USOFISCAL     VARCHAR2(2),
    CNPJ_EMITENTE               VARCHAR2(14),
    IE_EMITENTE                 VARCHAR2(20),
    RAZAO_SOCIAL                VARCHAR2(100),
    NSU                         NUMBER(15),
    NFE_DOWNLOAD                VARCHAR2(1),
    CONSTRAINT PK_FAT_NFE_DOWNLOAD PRIMARY KEY (EMPRESA, REVENDA, CHAVE_NFE)
);
