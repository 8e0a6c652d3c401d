#pragma once
// The server half of the general-functions pair: its SQL datasets and providers on the program's
// connection, the session of the general-functions sibling library and its working entries (SMS,
// data-lake customer lookup, evaluation hand-over), and the look-ups the client half forwards to.

#include <QString>
#include <cstdint>

#include "core/uDataModulePair.h"
#include "modules/general/uBibliotecaFuncoesGerais01.h"
#include "platform/sql/SQLDataSet.h"

class TJSONCallback;
class TSQLConnection;
class TSiblingLibrary;

class TdmFuncoesGeraisServer : public TDataModuleServer {
    Q_OBJECT
public:
    explicit TdmFuncoesGeraisServer(QObject* owner = nullptr);
    ~TdmFuncoesGeraisServer() override;  // finalises the library session

    // Binds and prepares every SQL dataset; the argument is the application context (unused).
    void SetaConexao(QObject* apl);
    // Opens the library session for the database version; pVersaoDll gets the library's version.
    bool CriadmServer(QString& pVersaoDll);
    // Raises the library's reason when the program's build is refused.
    void VerificaVersao(const QString& pPrograma, const QString& pVersao);

    // Runs the text unchanged on the given connection; false with sPvMensagemErro on failure.
    bool ExecutaDML(TSQLConnection* tConexao, const QString& sPfComando);
    void FechaSds(const QString& pNomeSds);

    // The same SQL condition builders as the client half.
    static QString SQLChaveComposta(const QString& PLista, const QString& PCampos,
                                    const QString& SeparadorCampos, const QString& SeparadorRegistros,
                                    const QString& PFormato);
    static QString SQLEmpresaRevenda(const QString& PListaEmpresas, const QString& PCampoEmpresa,
                                     const QString& PCampoRevenda, int Opcao, const QString& Separador);
    // The items of sPfCampo (companies "E", branches of the session company "R", or company.branch
    // pairs "ER") where the user may use the menu; every item when the user is 0 or of group 0.
    QString VerificaEmpresaRevenda(const QString& sPfCampo, const QString& sPfEmpresaRevenda, int iPfMenu,
                                   int iPfUsuario);

    // Value of a column of a transaction type / supplier source as text; empty when there is no
    // row or the look-up fails. Only a column of that table is accepted as Atributo.
    QString BuscaAtributoTransacao(const QString& Transacao, const QString& Atributo,
                                   TJSONCallback* cbPfMensagem, bool ExibirMsgErro);
    QString BuscaAtributoFonteFornecedora(int Fonte, const QString& Atributo, TJSONCallback* cbPfMensagem,
                                          bool ExibirMsgErro);
    // The ICMS-ST margin (MVA) of an item; 0 when none applies. Every value is bound.
    double BuscaPercMargemLucro(int pEmpresa, int pRevenda, int pCliente, int PCodTributacao,
                                const QString& pTipoTransacao, const QString& pUF, const QString& PNCM,
                                const QString& PItemOriginal);
    void PovoaUsa4CasasDecimais();

    // Through the general-functions library: the SMS of a contact or a follow-up (the outcome text),
    // the branch's sending interval in minutes, a person's data-lake record as JSON text (empty when
    // unknown) and the hand-over of a vehicle evaluation.
    QString EnviaSMS(int iPfEmpresa, int iPfRevenda, qint64 iPfContato, const QString& sPfProvedor,
                     TJSONCallback* cbPfMensagem);
    QString EnviaSMSProvidencia(int iPfEmpresa, int iPfRevenda, qint64 iPfContato, int iPfProvidencia,
                                const QString& sPfProvedor, TJSONCallback* cbPfMensagem);
    int BuscaFrequenciaSMS(int iPfEmpresa, int iPfRevenda);
    QString BuscaClienteDataLake(const QString& pCpf, const QString& pUsuario, const QString& pCgcEmpresa,
                                 const QString& pEnderecoWeb);
    void AtualizaBrisko(int pAvaliacao, int pIDBrisko, const QString& pJSon);
    bool Utiliza4DecimaisPecas() const { return bPvUtiliza4DecimaisPecas; }
    int BuscaGrupo(int PUsuario);

    TSQLDataSet* sdsAux;
    TSQLDataSet* sdsAux2;
    TSQLDataSet* sdsDisponivel;
    TSQLDataSet* sdsRateio;
    TSQLDataSet* sdsFordAux;
    TSQLDataSet* sdsFordFacil;
    TSQLDataSet* sdsFordSEIS;
    TSQLDataSet* sdsEnviaSMS;
    TSQLDataSet* sdsEmailSMS;
    TSQLDataSet* sdsRecalculaBasePisCofins;
    TSQLDataSet* sdsMovtoItemSubstituido;
    TSQLDataSet* sdsMovtoCapaSubstituido;
    TSQLDataSet* sdsAuxiliar;
    TSQLDataSet* sdsBuscaGrupo;
    TSQLDataSet* sdsExecutaDML;
    TSQLDataSet* sdsAux1;

    intptr_t iPvIDSessao = 0;  // the in-process module has no remote session: 0
    QString sPvMensagemErro;

private:
    void CriaComponentes();
    // Hands the current context and connection to the library; precedes every later call.
    void AtualizaTAplicacao();
    TSiblingLibrary& Biblioteca();
    // The library's working entries, after the context was handed over.
    TVIVarevovEdivad01 Entradas();
    // The look-up behind the two attribute operations.
    QString BuscaAtributo(const QString& tabela, const QString& chave, const TParam& valorChave,
                          const QString& atributo, TJSONCallback* cbPfMensagem, bool ExibirMsgErro,
                          const QString& mensagemErro);

    bool bPvUtiliza4DecimaisPecas = false;
    bool bPvSessaoAberta = false;
};

// Whether nome is a column of the table, by the columns the database reports for it.
bool ColunaDaTabela(TSQLConnection& conexao, const QString& tabela, const QString& nome);

extern TdmFuncoesGeraisServer* dmFuncoesGeraisServer;
