#pragma once
// The integration module of the special customer classification: its work datasets and the
// database kind of the call.

#include <QString>
#include <QStringList>

#include "modules/general/sales/uIntegracaoVornDMS.h"

class TdmIntegracaoVornDMSFuncoesGerais : public TdmIntegracaoVornDMS {
    Q_OBJECT
public:
    TdmIntegracaoVornDMSFuncoesGerais();

    // Writes the class of the first condition set of the branch the customer meets ("1" to "3")
    // or "N" to FAT_CLIENTE and returns its number (0 for none). Nothing is written when the
    // branch does not classify or the customer has a credit restriction. Opcao has no effect.
    int ClassificaCliente(TSQLConnection* Conexao, int Empresa, int Revenda, int Cliente, const QString& BancoDados,
                          const QString& DataProcessamento, int Opcao);
    // Whether the customer meets one condition set: Condicao 1 vehicle count and revisions, 2 the
    // count alone. Marca and Modelo are lists of quoted codes, Local of company.branch pairs.
    bool TestaParametroClassificacao(TSQLConnection* Conexao, int Empresa, int Cliente, int NroVeiculos,
                                     int Aquisicao, int Condicao, const QString& Marca, const QString& Modelo,
                                     const QString& Local, const QString& NovoUsado, const QString& BancoDados,
                                     const QString& DataProcessamento);
    // The periodic services of the chassis done; TotalRevisoes gets those due by the date.
    int BuscaNroRevisoes(TSQLConnection* Conexao, const QString& Chassi, const QString& BancoDados, int Empresa,
                         const QString& DataProcessamento, int& TotalRevisoes);

    // A quoted list cut back to its last complete item; empty when it holds none.
    static QString AjustaListaAspas(const QString& Lista);
    // The company.branch pairs of Lista as a condition on the two fields (mode 0), or the
    // companies (other modes; mode 1 as "in" of the company field). A part that is no number raises.
    static QString MontaCondicaoEmpresaRevenda(const QString& Lista, const QString& CampoEmpresa,
                                               const QString& CampoRevenda, int Modo, const QString& Separador);

    TSQLDataSet* sdsAux;
    TDataSetProvider* dspAux;
    TSQLDataSet* sdsAuxClassificacao;
};

// The instance of the running call, if any.
extern TdmIntegracaoVornDMSFuncoesGerais* dmIntegracaoVornDMSFuncoesGerais;
