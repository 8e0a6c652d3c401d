/*
 * Copies a dataset in two steps, structure first and then rows, into a local client dataset that
 * reaches the caller only when complete. Fields are matched by index, which holds because the
 * definitions are added in source order. After a successful copy the source stands at its end.
 */
#include "core/utils/QORUtilsDataSet.h"

#include <QtGlobal>
#include <exception>

namespace {

void CriaEstrutura(TClientDataSet& destino, const TDataSet& origem) {
    for (int i = 0; i < origem.FieldCount(); ++i) {
        const TField& campo = origem.Fields(i);
        destino.FieldDefs.Add(campo.FieldName(), campo.DataType(), campo.Size);
    }
    destino.CreateDataSet();
}

void CopiaLinhas(TClientDataSet& destino, TDataSet& origem) {
    for (origem.First(); !origem.Eof(); origem.Next()) {
        destino.Append();
        for (int i = 0; i < origem.FieldCount(); ++i) {
            destino.Fields(i).SetValue(origem.Fields(i).Value());
        }
        destino.Post();
    }
    destino.First();
}

}  // namespace

bool CopiaDataSet(std::unique_ptr<TClientDataSet>& Destino, TDataSet& Origem) {
    try {
        auto copia = std::make_unique<TClientDataSet>();
        CriaEstrutura(*copia, Origem);
        CopiaLinhas(*copia, Origem);
        Destino = std::move(copia);
        return true;
    } catch (const std::exception& erro) {
        qWarning("CopiaDataSet: %s", erro.what());
        // Drops even a dataset the caller held before the call.
        Destino.reset();
        return false;
    }
}
