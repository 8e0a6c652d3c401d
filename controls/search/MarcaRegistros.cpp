/*
 * Sets the check field of rows in a dataset, choosing them by key values or by row number.
 */
#include "controls/search/MarcaRegistros.h"

#include "platform/data/DataSet.h"

void MarcaRegistrosDaLista(TDataSet& dados, const QStringList& camposChave, const QString& lista) {
    // Nothing is unticked here: with an empty list, as for a row that matches no record, the check
    // stays as it was.
    if (lista.isEmpty() || camposChave.isEmpty()) {
        return;
    }
    QList<QStringList> registros;
    for (QString registro : lista.split(QLatin1Char(','))) {
        QStringList valores = registro.remove(QLatin1Char('"')).trimmed().split(QLatin1Char('.'));
        for (QString& valor : valores) {
            valor = valor.trimmed().remove(QLatin1Char('\''));
        }
        registros << valores;
    }
    dados.DisableControls();
    for (dados.First(); !dados.Eof(); dados.Next()) {
        for (const QStringList& valores : registros) {
            // A record with fewer values than there are key fields matches no row; surplus values
            // are ignored.
            bool igual = valores.size() >= camposChave.size();
            for (int i = 0; igual && i < camposChave.size(); ++i) {
                QString valor = dados.FieldByName(camposChave.at(i)).AsString();
                // Points split the values of the list, so a key shown as 1.234 can only stand
                // there as 1234.
                igual = valor.remove(QLatin1Char('.')) == valores.at(i);
            }
            if (igual) {
                dados.Edit();
                dados.FieldByName(kCampoSel).SetAsBoolean(true);
                dados.Post();
                break;
            }
        }
    }
    dados.EnableControls();
}

void MarcaLinhas(TDataSet& dados, const QList<int>& linhas, bool valor) {
    for (const int linha : linhas) {
        dados.SetRecNo(linha);
        dados.Edit();
        dados.FieldByName(kCampoSel).SetAsBoolean(valor);
        dados.Post();
    }
    dados.First();
}
