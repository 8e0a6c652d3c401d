// The managerial vehicle stock: the rows of the caller's stock query in a fixed set of columns,
// one row per vehicle.
#include <QSet>

#include "modules/reports/UdmRelatoriosQueltaServer.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/Field.h"

namespace {

// Name, type and width of one result column; tamanho only matters for the string columns and is 0
// for the rest.
struct TColunaEstoque {
    const char* nome;
    TFieldType tipo;
    int tamanho;
};

// Each name is both the result column and the column looked up in the caller's query, so a name
// added here must also be returned by every SELECT passed to EstoqueGerencialVei.
const TColunaEstoque kColunas[] = {
    {"EMPRESA", ftInteger, 0},
    {"REVENDA", ftInteger, 0},
    {"CHASSI", ftString, 17},
    {"EMPRESA_NFENTRADA", ftInteger, 0},
    {"REVENDA_NFENTRADA", ftInteger, 0},
    {"VEICULO", ftString, 20},
    {"ANO_FABRICACAO", ftInteger, 0},
    {"ANO_MODELO", ftInteger, 0},
    {"CATEGORIA", ftInteger, 0},
    {"COMBUSTIVEL", ftString, 1},
    {"COR", ftString, 10},
    {"DEPARTAMENTO", ftInteger, 0},
    {"DES_CATEGORIA", ftString, 40},
    {"DES_COMERCIALIZACAO", ftString, 40},
    {"DES_COR", ftString, 40},
    {"DES_DEPARTAMENTO", ftString, 40},
    {"DES_MODELO", ftString, 40},
    {"DES_PACOTE", ftString, 40},
    {"DES_SITUACAO", ftString, 40},
    {"DTA_ENTRADA", ftDateTime, 0},
    {"DTA_FAT_FABRICA", ftDateTime, 0},
    {"DTA_VENDA", ftDateTime, 0},
    {"EDICAO", ftString, 1},
    {"FRETE_VENDA", ftFloat, 0},
    {"LOCALIZACAO", ftString, 1},
    {"MODELO", ftString, 20},
    {"DES_FAMILIA_GRUPO", ftString, 40},
    {"NOVO_USADO", ftString, 1},
    {"NUMERO_NOTA_NFENTRADA", ftFloat, 0},
    {"NUMERO_NOTA_NFSAIDA", ftFloat, 0},
    {"PACOTE", ftString, 10},
    {"PLACA", ftString, 7},
    {"PORTAS", ftInteger, 0},
    {"PRECO_CONCESSIONARIA", ftFloat, 0},
    {"PRECO_MINIMO_COMERCIALIZACAO", ftFloat, 0},
    {"PRECO_PUBLICO", ftFloat, 0},
    {"QUILOMETRAGEM", ftInteger, 0},
    {"RESERVADO", ftString, 1},
    {"SITUACAO", ftString, 2},
    {"TIPO_COMERCIALIZACAO", ftString, 1},
    {"VAL_CUSTO_CONTABIL", ftFloat, 0},
    {"VAL_PRESENTE_VENDA", ftFloat, 0},
    {"VAL_SEGURO", ftFloat, 0},
};

// Added to the result only on request, so a query without financing columns can still be used when
// pFinanceira is empty.
const TColunaEstoque kColunasFinanceira[] = {
    {"EMPRESA_FIN", ftInteger, 0},    {"REVENDA_FIN", ftInteger, 0}, {"TAXA_PRESTACOES", ftFloat, 0},
    {"PRAZO", ftInteger, 0},          {"FATOR_PRESTACOES", ftFloat, 0}, {"CODIGO_FIN", ftInteger, 0},
    {"TABELA_RETORNO", ftString, 6},
};

// The field definitions have to be complete before CreateDataSet builds the dataset from them. The
// change log is turned off because these rows are a finished result and not edits to be applied
// later.
void CriaEstoque(TClientDataSet& estoque, bool financeira) {
    for (const TColunaEstoque& coluna : kColunas) {
        estoque.FieldDefs.Add(QLatin1String(coluna.nome), coluna.tipo, coluna.tamanho);
    }
    if (financeira) {
        for (const TColunaEstoque& coluna : kColunasFinanceira) {
            estoque.FieldDefs.Add(QLatin1String(coluna.nome), coluna.tipo, coluna.tamanho);
        }
    }
    estoque.CreateDataSet();
    estoque.SetIndexFieldNames(QStringLiteral("EMPRESA;REVENDA;CHASSI"));
    estoque.SetLogChanges(false);
}

// The type of the destination picks the conversion, so the query may deliver a number in another
// numeric type than the result column.
void CopiaValor(TField& destino, const TField& origem) {
    // A null stays null; reading it through AsInteger or AsString would turn it into 0 or an empty
    // text.
    if (origem.IsNull()) {
        destino.Clear();
        return;
    }
    switch (destino.DataType()) {
        case ftInteger: destino.SetAsInteger(origem.AsInteger()); break;
        case ftFloat: destino.SetAsFloat(origem.AsFloat()); break;
        case ftDateTime: destino.SetAsDateTime(origem.AsDateTime()); break;
        default: destino.SetAsString(origem.AsString());
    }
}

}  // namespace

// Only the emptiness of pFinanceira is tested, its text is not used. pErro is assigned only on
// failure, so the caller passes it in empty to tell the two outcomes apart.
TDataPacket TdmRelatoriosQueltaServer::EstoqueGerencialVei(const QString& pComando, const QString& pFinanceira,
                                                           QString& pErro) {
    TClientDataSet estoque;
    CriaEstoque(estoque, !pFinanceira.isEmpty());
    // PosicaoTitulos borrows the same sdsAux5, so it is closed before its text is replaced and
    // closed again on both ways out.
    TSQLDataSet& consulta = DataSetPorNome(QStringLiteral("sdsAux5"));
    try {
        consulta.Close();
        consulta.SetCommandText(pComando);
        consulta.Open();
        QSet<QString> chassis;
        for (; !consulta.Eof(); consulta.Next()) {
            // The key includes company and branch: a chassis found in branches 2 and 3 of company
            // 1 gives two rows, while a second row for branch 2 is dropped. The separator keeps 1
            // and 12 distinct from 11 and 2.
            const QString chave = consulta.FieldByName(QStringLiteral("EMPRESA")).AsString() + QLatin1Char('|') +
                                  consulta.FieldByName(QStringLiteral("REVENDA")).AsString() + QLatin1Char('|') +
                                  consulta.FieldByName(QStringLiteral("CHASSI")).AsString();
            if (chassis.contains(chave)) {
                // The loop header calls Next, so skipping a row still advances the query.
                continue;
            }
            estoque.Append();
            for (int i = 0; i < estoque.FieldCount(); ++i) {
                TField& campo = estoque.Fields(i);
                CopiaValor(campo, consulta.FieldByName(campo.FieldName()));
            }
            estoque.Post();
            chassis.insert(chave);
        }
        consulta.Close();
    } catch (const Exception& e) {
        // A failure between Append and Post leaves a half-filled row, which is cancelled so that
        // the packet holds only complete ones.
        if (estoque.State() == dsInsert) {
            estoque.Cancel();
        }
        consulta.Close();
        pErro = e.Message();
    }
    return estoque.Data();
}
