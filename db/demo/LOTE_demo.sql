-- The demo user's saved options of the batch window: the input folder "entrada" of the folder the
-- program runs in, the entry transaction P21 and the parts department.
INSERT INTO GER_DEFAULT (EMPRESA, REVENDA, FORMULARIO, USUARIO, CONTADOR, CONFIGURACAO)
VALUES (1, 1, 'frmAtualizaDados', 1, 0, 'edtDirEntradaXML||entrada;;');
INSERT INTO GER_DEFAULT (EMPRESA, REVENDA, FORMULARIO, USUARIO, CONTADOR, CONFIGURACAO)
VALUES (1, 1, 'frmAtualizaDados', 1, 1, 'edtTransacao||''P21'';;edtDepartamento||10;;');
