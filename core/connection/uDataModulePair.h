#pragma once
// The client/server data-module pair: a client module that forms use creates its server twin in
// the same process and binds its client datasets to the twin's providers by name; the server
// rewrites each statement for the connected database just before it opens, and the client applies
// every post and delete at once. A pair states its variant and declares its components; the rest
// lives here.

#include <QObject>
#include <QString>
#include <memory>

#include "platform/data/ClientDataSet.h"
#include "platform/data/DataSetProvider.h"
#include "platform/sql/SQLDataSet.h"

class TSQLConnection;

// How a client dataset's name gives its provider's name.
enum class TRegraNome {
    CaseSensitive,  // first "cds" (or "sds" for a TSQLDataSetVorn), exact case
    IgnoraCaixa,    // the same prefixes in any case
    SomenteCds      // only the "cds" rule, exact case, for every client dataset
};

// Which statements get their parameters written into the text on SQL Server.
enum class TInlining {
    SelectAninhado,  // only statements holding a sub-select
    TodoComando      // every statement
};

// Which designed texts are translated once at set-up.
enum class TPreTraducao { Nenhuma, TextosComParametro, TodoTexto };

struct TVariantePar {
    TRegraNome RegraNome = TRegraNome::CaseSensitive;
    TPreTraducao PreTraducao = TPreTraducao::TextosComParametro;
    TInlining Inlining = TInlining::SelectAninhado;
    bool GuardaTextos = false;      // designed texts kept in cdsComandosds
    bool RevendaDoContexto = true;  // branch argument of the translation: the context's, else 1
    bool TrocaQuebraLinha = true;   // line feeds become blanks before inlining
    bool InlinaVazios = false;      // empty values are written too ('' or NULL), never left bound
};

// The provider name of a client dataset under a naming rule: the first prefix replaced by "dsp";
// a name without the prefix comes back unchanged.
QString NomeProvedor(const QString& nomeDataSet, bool sqlDataSetVorn, TRegraNome regra);

// The text of one open on the database kind (sdsPadraoBeforeOpen): other kinds get the dialect
// translation; SQL Server first gets the parameters written into the text between markers
// ("/*Name*/'value'") by the variant's rule. comandos, when given, keeps the designed text.
void AdaptaComandoAbertura(TSQLDataSet& dataSet, const TVariantePar& variante, const QString& bancoDados,
                           int revenda, TClientDataSet* comandos);

// Every field is written on update but is neither in the where clause nor a key.
void sdsPadraoAfterOpen(TDataSet& dataSet);

// What every data module of the suite carries, whichever half it is.
class TDataModuleVorn : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // A module has no window of its own: behind a web front end it asks the front end to show the
    // module and returns the answer.
    int ShowModalVorn();
};

// The server half of a pair: owns the SQL datasets and providers on the shared connection.
class TDataModuleServer : public TDataModuleVorn {
    Q_OBJECT
public:
    TDataModuleServer(const TVariantePar& variante, QObject* owner);
    ~TDataModuleServer() override;

    const TVariantePar& Variante() const { return variante_; }
    // The provider of that exact name, or none.
    TDataSetProvider* Provedor(const QString& nome) const;
    // The provider a client dataset of that name binds to by the pair's naming rule, or none.
    TDataSetProvider* ProvedorDoDataSet(const QString& nomeDataSet, bool sqlDataSetVorn) const;
    // The dataset of that component name; raises when the module has none.
    TSQLDataSet& DataSetPorNome(const QString& nome) const;

    // Designed texts of parametrised datasets (modules that keep them); null otherwise.
    TClientDataSet* cdsComandosds = nullptr;
    // The shared connection: dmConexao.SQLConnection.
    TSQLConnection* sqlCon = nullptr;

    void sdsPadraoBeforeOpen(TDataSet& dataSet);
    void sdsPadraoAfterClose(TDataSet& dataSet);

protected:
    // Component declarations for the subclass's constructor.
    TSQLDataSet* DataSet(const QString& nome, const QString& texto = QString());
    TDataSetProvider* Provider(const QString& nome, TDataSet* dataSet,
                               TProviderOptions opcoes = poAllowCommandText, TUpdateMode modo = upWhereAll);
    // "sds" + nome with its provider "dsp" + nome.
    struct TPar {
        TSQLDataSet* sds;
        TDataSetProvider* dsp;
    };
    TPar Par(const QString& nome, const QString& texto = QString(),
             TProviderOptions opcoes = poAllowCommandText, TUpdateMode modo = upWhereAll);

    // The set-up of the creation event, once every component exists: hooks, shared connection,
    // pre-translation of designed texts.
    void PreparaServidor(TSQLConnection* conexao);
    int RevendaArgumento() const;

private:
    TVariantePar variante_;
};

// The client half of a pair: creates its server twin and binds its client datasets to it.
class TDataModuleClient : public TDataModuleVorn {
    Q_OBJECT
public:
    explicit TDataModuleClient(QObject* owner);

    // Binds every client dataset of the module (in creation order) to the provider of its name on
    // the server, which the rebinding open hook (given to an unassigned BeforeOpen) uses from now on.
    void VinculaDataSets(TDataModuleServer& servidor);
    // The apply-at-once handlers and the reconcile handler on a client dataset.
    void UsaHandlersPadrao(TClientDataSet& dataSet);

    void cdsPadraoBeforeOpen(TDataSet& dataSet);
    static void cdsPadraoAfterPost(TDataSet& dataSet);
    static void cdsPadraoAfterDelete(TDataSet& dataSet);
    static void cdsPadraoAfterCancel(TDataSet& dataSet);
    static void cdsPadraoReconcileError(TClientDataSet& dataSet, EReconcileError& e, TUpdateKind updateKind,
                                        TReconcileAction& action);

protected:
    // Creates the server twin owned by this module; it becomes the one the datasets bind to.
    template <typename TServer>
    TServer* CriaServidorPar() {
        auto* servidor = new TServer(this);
        VinculaDataSets(*servidor);
        return servidor;
    }
    TDataModuleServer* Servidor() const { return servidor_; }
    // A client dataset owned by the module.
    template <typename TDataSetClass = TClientDataSet>
    TDataSetClass* ClientDataSet(const QString& nome) {
        auto* dataSet = new TDataSetClass(this);
        dataSet->SetName(nome);
        return dataSet;
    }

private:
    void Vincula(TClientDataSet& dataSet, const TDataModuleServer* servidor) const;
    TDataModuleServer* servidor_ = nullptr;
};
