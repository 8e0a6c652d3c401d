-- Demo rows of the automatic e-mails: both mail accounts of the first branch on a mail server of
-- this machine (passwords left empty: they are stored enciphered with the installation's key), and
-- the addresses of two demo suppliers that are told of their payments.

UPDATE GER_REVENDA SET HOST_EMAIL = '127.0.0.1', PORT_EMAIL = 2525, USUARIO_EMAIL = 'agenda',
    EMAIL_AGENDA = 'agenda@serraazul.test', READTIMEOUT = 10,
    NFE_SERVIDOR_EMAIL = '127.0.0.1', NFE_PORTA_EMAIL = 2525, NFE_USUARIO_EMAIL = 'nfe@serraazul.test',
    NFE_EMAIL_ENVIO = 'nfe@serraazul.test', NFE_ASSUNTO_EMAIL = 'Recibo de locacao',
    NFE_MENSAGEM_EMAIL = 'Segue o recibo @NUMERO_NOTA@ de @DATA_EMISSAO@ para @NOME_CLIENTE@.'
WHERE EMPRESA = 1 AND REVENDA = 1;

INSERT INTO FAT_CLIENTE_EMAIL (CLIENTE, SEQUENCIA, E_MAIL, RECEBE_EMAIL_TITULOS_RECEBER, RECEBE_EMAIL_TITULOS_PAGAR)
VALUES (501, 1, 'financeiro@cordilheira.test', 'N', 'S');
INSERT INTO FAT_CLIENTE_EMAIL (CLIENTE, SEQUENCIA, E_MAIL, RECEBE_EMAIL_TITULOS_RECEBER, RECEBE_EMAIL_TITULOS_PAGAR)
VALUES (504, 1, 'contas@horizonte.test', 'S', 'S');
