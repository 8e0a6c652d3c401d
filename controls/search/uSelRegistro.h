#pragma once
// The record search: runs a SELECT on a connection, shows its rows in the search dialog, lets the
// user pick one record or mark several, and hands the chosen keys back as text ("1,2,3", or
// "'A','B'" for text keys, parts of a key joined by ";"), ready for an SQL IN list.

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

class TDataSet;
class TSQLConnection;
class TSQLDataSet;
class TfrmFindRegistro;

// The menu of the screen in front; the inactive-record filter asks whether it is a maintenance
// screen. A host that opens screens by menu sets it.
extern int MenuAtual;

// One column of the search dialog: caption (its accent-free text names the field), width in
// characters (0 keeps the default) and numeric mask (a masked column holds floating point).
struct TCamposColumn {
    QString Titulo;
    int Tamanho = 0;
    QString Mascara;
    bool CampoChave = false;  // the lookup edit's key column
};

class TCamposColumns {
public:
    void Add(const QString& Titulo, int Tamanho, const QString& Mascara = QString());
    // The lookup edit's form: the key flag before the mask.
    void Add(const QString& Titulo, int Tamanho, bool CampoChave, const QString& Mascara);
    int Count() const { return static_cast<int>(FItens.size()); }
    const TCamposColumn& Items(int i) const { return FItens.at(static_cast<size_t>(i)); }
    void Clear() { FItens.clear(); }

private:
    std::vector<TCamposColumn> FItens;
};

// The key-list text: keys joined by SeparadorRegistros, the internal "<|>" of a key of several
// fields replaced by SeparadorCampos, each key in single quotes when the keys are text.
namespace ChavesSelecao {
inline const QString Interno = QStringLiteral("<|>");
QString Monta(const QStringList& chaves, const QString& SeparadorRegistros, const QString& SeparadorCampos,
              bool ChaveTipoString);
QStringList Le(const QString& texto, const QString& SeparadorRegistros, const QString& SeparadorCampos,
               bool ChaveTipoString);
}  // namespace ChavesSelecao

// Hides the rows of tables that have INATIVO_CONSULTAS = 'S' from searches started on a maintenance
// screen: the statement comes back in upper case with a condition per such table.
struct TFiltroInativos {
    // Runs a query and says whether it found a row (whose first column, for the screen test, is
    // returned in primeiro).
    std::function<bool(const QString& sql, QString& primeiro)> Consulta;
    QString BancoDados;
    int LimiteTabelas = 20;  // 0: no limit
    bool SegueUnion = true;
    // The screen test; unset, GER_MENU is asked for MenuAtual.
    std::function<bool()> TelaManutencao;

    bool VerificaTipoTelaManutencao() const;
    QString Aplica(const QString& pCommandText) const;
    // The catalogue statement for a table, empty for a database kind without one.
    static QString SqlCatalogo(const QString& BancoDados, const QString& tabela);
};

// The search parameters for a front end that picks records elsewhere.
class TPropriedadesSelResgistro {
public:
    int Indice = 0;
    QString CommandText;
    QString SeparadorRegistros;
    QString CampoChave;
    QString Caption;
    bool MultiplaEscolha = false;
    bool ChaveTipoString = false;
    QString CampoDescricao;
    QString SeparadorCampos;
    QString Selecionados;
    TDataSet* ListaSelecao = nullptr;  // not owned
    TDataSet* ListaColunas = nullptr;  // not owned
    // The object as JSON text, members named as the original fields.
    QString ToJson() const;
};

class TSelRegistro : public QObject {
    Q_OBJECT
public:
    explicit TSelRegistro(QObject* owner = nullptr);
    ~TSelRegistro() override;

    QPointer<TSQLConnection> Connection;
    QString Caption = QStringLiteral("Selecione um Registro");
    bool MultiplaEscolha = true;
    bool ChaveTipoString = false;
    QString CommandText;
    QString SeparadorCampos = QStringLiteral(";");
    QString SeparadorRegistros = QStringLiteral(",");
    TCamposColumns Columns;
    int Indice = 0;
    QString CampoChave() const { return FCampoChave; }
    void SetCampoChave(const QString& valor);
    QString CampoDescricao() const { return FCampoDescricao; }
    void SetCampoDescricao(const QString& valor);
    QString CamposOrdenacao() const { return FCamposOrdenacao; }
    void SetCamposOrdenacao(const QString& valor);
    bool SoPesquisa = false;
    int Largura = 411;
    int FuncaoPermissao = 0;
    int Usuario = 0;
    int Idioma = 1;
    QString Tecnologia;
    QString BancoDados;

    QString Selecionados;
    QString DescSelecionados;
    QStringList ListaSelecionados;
    std::function<QString(TPropriedadesSelResgistro&)> ExecutaSelRegistro;

    // The search; true when a choice was made (or, search-only, when the search ran).
    bool Execute(bool pRealizarPesquisa = true);
    // Opens CommandText as it stands and gives its parameters; the caller owns the object.
    std::unique_ptr<TPropriedadesSelResgistro> BuscaRegistro();
    // The dialog of the running search (tests and hosts that drive it).
    TfrmFindRegistro* Dialogo() const { return FDialogo; }

private:
    bool TemPermissao();
    void Inicia();

    QString FCampoChave;
    QString FCampoDescricao;
    QString FCamposOrdenacao;
    std::unique_ptr<TSQLDataSet> sdsAux;
    TfrmFindRegistro* FDialogo = nullptr;
};
