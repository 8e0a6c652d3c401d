-- Demo rows of the NF-e web services: the authorizer of the demo branches' state (its addresses are
-- the branch's settings, none here) and the NSU counters of the
-- document download of the first branch.

INSERT INTO GER_NFE_WEBSERVICE (WS_UF, VERSAO, TIPO_SINCRONIA, TIPO_AUTORIZADO, PRO_ORGAO_EVENTO, HOM_ORGAO_EVENTO,
    PRO_ORGAO_CANCEL, HOM_ORGAO_CANCEL, PRO_ORGAO_MANDEST, HOM_ORGAO_MANDEST, PRO_ORGAO_CCORRECAO, HOM_ORGAO_CCORRECAO)
VALUES ('SP', '4.00', 'S', 'SP', '35', '35', '35', '35', '91', '91', '35', '35');


UPDATE GER_REVENDA SET NFE_UF_NORMAL = 'SP', FUSO_HORARIO = 0, DOWNLOAD_RAIZ_CNPJ = 'N' WHERE EMPRESA = 1;

INSERT INTO GER_NUMERADOR (EMPRESA, REVENDA, NUMERADOR, TABELA, PROXIMO_NUMERO)
VALUES (1, 1, 'ULTIMO_NSU', 'FAT_NFE_DOWNLOAD', 0);
INSERT INTO GER_NUMERADOR (EMPRESA, REVENDA, NUMERADOR, TABELA, PROXIMO_NUMERO)
VALUES (1, 1, 'ULTIMO_NSU', 'FAT_CTE_DOWNLOAD', 0);

-- The demo branch issues in homologation, talking to the authority directly. The addresses are
-- loopback stand-ins: a dealer puts its authority's and its integration service's here.
UPDATE GER_NFE_WEBSERVICE SET
    HOM_NFERECEPCAO = 'https://127.0.0.1:8443/ws/autorizacao',
    HOM_NFERETRECEPCAO = 'https://127.0.0.1:8443/ws/retautorizacao',
    HOM_NFECANCELAMENTO = 'https://127.0.0.1:8443/ws/evento',
    HOM_NFEINUTILIZACAO = 'https://127.0.0.1:8443/ws/inutilizacao',
    HOM_NFECONSULTAPROTOCOLO = 'https://127.0.0.1:8443/ws/consulta',
    HOM_NFESTATUSSERVICO = 'https://127.0.0.1:8443/ws/status',
    HOM_NFEEVENTO = 'https://127.0.0.1:8443/ws/evento',
    HOM_DISTRIBUICAO_NFE = 'https://127.0.0.1:8443/ws/distribuicao',
    HOM_DISTRIBUICAO_CTE = 'https://127.0.0.1:8443/ws/distribuicao-cte'
WHERE WS_UF = 'SP';

INSERT INTO GER_ESTADO (UF, COD_UF, NOME, USA_MEDIA_MOVEL_PONDERADA) VALUES ('SP', 35, 'Sao Paulo', 'S');

UPDATE GER_EMPRESA SET TIPOINT_NFE = 'N' WHERE EMPRESA = 1;
UPDATE GER_REVENDA SET TIPO_UTILIZACAO_NFE = 'NF', NFE_AMBIENTE = 2,
    WS_INTEGRACAO_NFE = 'https://127.0.0.1:8443/ws/integracao', NFE_TIPO_CONTINGENCIA = 'N'
WHERE EMPRESA = 1;
