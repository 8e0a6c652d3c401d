-- Demo settings of the outside integrations, all on loopback addresses: the data lake of the
-- company, the payment hub of branch 1, the ERP credit wait and the free-space warning.
UPDATE GER_EMPRESA SET URL_API_DATALAKE = 'http://127.0.0.1:18080/datalake', USR_DATALAKE = 'demo',
    PWD_DATALAKE = 'demo-datalake', DMN_DATALAKE = 'serraazul' WHERE EMPRESA = 1;

UPDATE GER_REVENDA SET USA_TRELVO = 'S', USR_TRELVO = 'serraazul-demo', PWD_TRELVO = 'demo-trelvo',
    URL_CREDENCIAL_TRELVO = 'https://127.0.0.1:18443/oauth/token',
    URL_ENVIO_PAGTO_TRELVO = 'https://127.0.0.1:18443/orders/precheckout',
    URL_BUSCA_PAGTO_TRELVO = 'https://127.0.0.1:18443/orders/checkout',
    TEMPOESPERA_SAP = 45, PCT_LIVRE_BD = 10, TAMANHO_MAXIMO_BD = 0
WHERE EMPRESA = 1 AND REVENDA = 1;

-- The counter's cash desk with its fiscal printer; its control file lives in the folder "ecf".
INSERT INTO FIN_CAIXA (EMPRESA, REVENDA, CAIXA, DES_CAIXA, IMPRESSORA, PASTA_ARQ_CRIPTOGRF_ECF)
VALUES (1, 1, 1, 'Caixa do balcao', 1, 'ecf\');
INSERT INTO FAT_IMPRESSORA_FISCAL (EMPRESA, REVENDA, IMPRESSORA, NUMERO_SERIE, VAL_GRANDE_TOTAL_ECF, CREDUCOES_Z,
    NUM_CRO, VENDA_BRUTA)
VALUES (1, 1, 1, 'QL0712200000004521', 152340.75, 120, 2, 152340.75);
-- Its last Z reduction closed yesterday.
INSERT INTO FAT_IMP_FISCAL_REDUCAOZ (EMPRESA, REVENDA, IMPRESSORA, DTA_REDUCAO, NUM_COO, CREDUCOES_Z, NUM_CRO,
    VENDA_BRUTA)
VALUES (1, 1, 1, TRUNC(SYSDATE) - 1, 4512, 120, 2, 152340.75);

-- A counter seller of the parts department, whose cost centre is active.
INSERT INTO FAT_VENDEDOR (EMPRESA, REVENDA, VENDEDOR, USUARIO, DEPARTAMENTO, NOME)
VALUES (1, 1, 61, NULL, 10, 'Vendedor Balcao');
INSERT INTO CTB_CENTRO_CUSTO (EMPRESA, REVENDA, CENTRO_CUSTO, DES_CENTRO_CUSTO, INATIVO_CONSULTAS)
VALUES (1, 1, 110, 'Balcao de pecas', 'N');
INSERT INTO CTB_REL_CCUSTO_DEPTO (EMPRESA, REVENDA, DEPARTAMENTO, CENTRO_CUSTO) VALUES (1, 1, 10, 110);
