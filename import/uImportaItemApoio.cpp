#include "import/uImportaItemApoio.h"

#include "core/udmConexao.h"
#include "platform/data/Field.h"
#include "platform/sql/SQLDataSet.h"

namespace {

void Prepara(TSQLDataSet& sds, const QString& sql, const TLista& parametros) {
    sds.SetSQLConnection(dmConexao->SQLConnection);
    sds.SetCommandText(sql);
    for (const auto& [nome, valor] : parametros) {
        // A shared list may name more values than one statement takes.
        TParam* encontrado = sds.Params.FindParam(QString::fromLatin1(nome));
        if (!encontrado) {
            continue;
        }
        TParam& param = *encontrado;
        switch (valor.typeId()) {
            case QMetaType::QString:
                param.SetAsString(valor.toString());
                break;
            case QMetaType::Double:
                param.SetAsFloat(valor.toDouble());
                break;
            default:
                if (valor.isNull()) {
                    param.Clear();
                } else {
                    param.SetAsInteger(valor.toLongLong());
                }
        }
    }
}

}  // namespace

TListaLinhas LinhasDe(const QString& sql, const TLista& parametros) {
    TSQLDataSet sds;
    Prepara(sds, sql, parametros);
    sds.Open();
    TListaLinhas linhas;
    for (sds.First(); !sds.Eof(); sds.Next()) {
        QVariantList linha;
        for (int i = 0; i < sds.FieldCount(); ++i) {
            linha.append(sds.Fields(i).Value());
        }
        linhas.push_back(std::move(linha));
    }
    sds.Close();
    return linhas;
}

QVariantList LinhaDe(const QString& sql, const TLista& parametros) {
    TListaLinhas linhas = LinhasDe(sql, parametros);
    return linhas.empty() ? QVariantList() : linhas.front();
}

QString TextoDe(const QString& sql, const TLista& parametros) {
    const QVariantList linha = LinhaDe(sql, parametros);
    return linha.isEmpty() || linha[0].isNull() ? QString() : linha[0].toString();
}

int Executa(const QString& sql, const TLista& parametros) {
    TSQLDataSet sds;
    Prepara(sds, sql, parametros);
    return sds.ExecSQL();
}
