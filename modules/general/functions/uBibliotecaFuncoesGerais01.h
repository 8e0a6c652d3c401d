#pragma once
// The general-functions server module's door to the working entries of the sibling library
// VIVarevovEdivad01 (SMS, data-lake customer lookup, vehicle evaluations). Failures of an entry come
// back as EBibliotecaGeral with the library's text.

#include <QString>
#include <QtGlobal>
#include <cstdint>

class TJSONCallback;
class TSiblingLibrary;

class TVIVarevovEdivad01 {
public:
    explicit TVIVarevovEdivad01(TSiblingLibrary& biblioteca) : biblioteca_(biblioteca) {}

    QString EnviaSMS(int empresa, int revenda, qint64 contato, const QString& provedor,
                     TJSONCallback* mensagem, intptr_t sessao);
    QString EnviaSMSProvidencia(int empresa, int revenda, qint64 contato, int providencia,
                                const QString& provedor, TJSONCallback* mensagem, intptr_t sessao);
    int BuscaFrequenciaSMS(int empresa, int revenda, intptr_t sessao);
    QString BuscaClienteDataLake(const QString& cpf, const QString& usuario, const QString& cnpjEmpresa,
                                 const QString& enderecoWeb, intptr_t sessao);
    void AtualizaBrisko(int avaliacao, int idBrisko, const QString& json, intptr_t sessao);

private:
    TSiblingLibrary& biblioteca_;
};
