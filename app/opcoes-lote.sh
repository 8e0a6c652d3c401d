#!/usr/bin/env bash
# opcoes-lote.sh <bin folder> <work folder> <input folder>: saves the demo user's batch options in
# the demo database of the work folder (as the batch window saves them): the input folder, the entry
# transaction P21 and the parts department.
set -euo pipefail

bin=$1
work=$2
pasta_sql=${3//\'/\'\'}
script="$work/opcoes-lote.sql"
cat >"$script" <<SQL
INSERT INTO GER_DEFAULT (EMPRESA, REVENDA, FORMULARIO, USUARIO, CONTADOR, CONFIGURACAO)
VALUES (1, 1, 'frmAtualizaDados', 1, 0, 'edtDirEntradaXML||$pasta_sql;;');
INSERT INTO GER_DEFAULT (EMPRESA, REVENDA, FORMULARIO, USUARIO, CONTADOR, CONFIGURACAO)
VALUES (1, 1, 'frmAtualizaDados', 1, 1, 'edtTransacao||''P21'';;edtDepartamento||10;;');
SQL
"$bin/quelta-criabanco" "$(cat "$work/servidor/banco")" --script "$script"
rm -f "$script"
