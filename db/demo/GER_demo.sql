-- Demo rows of the general area: one company, its branch (the recipient of the sample NF-e files),
-- one user linked to it and the parameters the login reads. The user's password is enciphered with
-- the server folder's key when the run creates the database, so it is left empty here.

INSERT INTO GER_DBVERSAO (VERSAO, RELEASE, RELEASE_BANCO, ATUALIZADO) VALUES ('5.17', 0, 0, 'S');

INSERT INTO GER_EMPRESA (EMPRESA, NOME, NUMERO_FILIAIS) VALUES (1, 'Serra Azul Veiculos e Pecas', 1);

INSERT INTO GER_REVENDA (EMPRESA, REVENDA, RAZAO_SOCIAL, NOME_FANTASIA, USA_NOME_FANTASIA_RODAPE, CNPJ,
    QDT_HORAS_DIF_SERVIDOR, UF, ESTPECAS_ST, IPI_VENDA, USA_PAF_ECF, HOMOLOGACAO, USA_NFCE, SISTEMA_SAT,
    EXTENSAO_RELATORIO, TROCA_SENHA_PERIODICA, QTDE_DIAS_TROCA_SENHA, QTDE_DIAS_AVISA_TROCA,
    CRITERIO_SEGURANCA_SENHA, TROCA_SENHA_USR_NOVO, USA_CONTROLE_SENHAS, NRO_SENHAS_UTILIZADAS,
    LIMITE_SENHAS_DIGITADAS)
VALUES (1, 1, 'Serra Azul Veiculos e Pecas Ltda', 'Serra Azul Campinas', 'S', '41552908000276',
    0, 'SP', 'S', 'N', 'N', 'N', 'N', 0,
    0, 'N', 0, 0,
    0, 'N', 'S', 3,
    5);

-- Parts closed up to the end of last month, so that today's processing date is accepted.
INSERT INTO PEC_PARAMETRO (EMPRESA, REVENDA, DATA_ENCERRAMENTO, PECA_MAIS_DE_UMA_TRIBUTACAO)
VALUES (1, 1, TRUNC(SYSDATE, 'MM') - 1, 'N');

INSERT INTO GER_USUARIO (USUARIO, LOGIN, NOME, SENHA, ATIVO, BLOQUEADO, GERENTE, STATUS, GRUPO,
    PCTDESC_PERMITIDO, PCTDESC_PERMITIDO_MO, LIMITE_CREDITO, DTA_ULT_TROCA_SENHA, TEMPO_MAXIMO,
    ALTERA_SENHA_PRIMEIRO_ACESSO, UTILIZAR_SESSAO_UNICA, INTERVALO_MSG)
VALUES (1, 'DEMO', 'Usuario de Demonstracao', NULL, 'S', 'N', 0, 'G', 1,
    0, 0, 0, TRUNC(SYSDATE), 0,
    'N', 'N', 5);

INSERT INTO GER_USUARIO_REVENDA (USUARIO, EMPRESA, REVENDA, CAIXA, IMPRESSORA, PADRAO)
VALUES (1, 1, 1, 0, 0, 'S');

-- Function 247: the user may log in on another processing date than the server's.
INSERT INTO GER_FUNCAO_USUARIO (USUARIO, FUNCAO) VALUES (1, 247);
