/*
 * Builds the datasets behind the general-functions providers, keeps a session with a sibling
 * library and answers look-ups with short SQL queries. Construction creates the datasets,
 * publishes the instance in a global and then binds everything to the program's connection. SMS,
 * data-lake and evaluation requests pass through Entradas, which hands the library the current
 * context first; CriadmServer opens the session that the destructor later finalises. Several
 * look-ups reuse a dataset of the module by closing it, replacing its text and opening it again,
 * so a result has to be copied out before the next query on the same dataset.
 */
#include "modules/general/functions/udmFuncoesGeraisServer.h"

#include <nlohmann/json.hpp>
#include <optional>

#include "core/messages/QORUtilsMensagens.h"
#include "core/sql/QORUtilsSQLClausulas.h"
#include "core/utils/QORUtilsTexto.h"
#include "core/context/uAplicacao.h"
#include "core/connection/udmConexao.h"
#include "modules/general/taxes/uReferenciaFiscal.h"
#include "modules/general/datalake/udmFuncoesGeraisServerDataLake.h"
#include "modules/general/session/udmGeralServer.h"
#include "platform/libs/SiblingLibrary.h"
#include "platform/libs/SiblingText.h"
#include "platform/sql/SQLConnection.h"
#include "platform/text/TextUtils.h"
#include "siblings/VIVarevovEdivad01/VIVarevovEdivad01.h"

// Set by the constructor to the newest instance and cleared by the destructor only if it still
// points to the instance being destroyed. It does not own the module.
TdmFuncoesGeraisServer* dmFuncoesGeraisServer = nullptr;

namespace {

const QString kBiblioteca = QStringLiteral("VIVarevovEdivad01");

// Parameters of the server half: every statement gets its values written in on SQL Server, and
// the translation at open uses branch 1.
TVariantePar VarianteFuncoesGerais() {
    TVariantePar variante;
    variante.RegraNome = TRegraNome::CaseSensitive;
    variante.PreTraducao = TPreTraducao::TextosComParametro;
    variante.Inlining = TInlining::TodoComando;
    variante.RevendaDoContexto = false;
    return variante;
}

// Every field written on update; the named ones also locate the row as its key.
void FlagsComChave(TDataSet& dataSet, std::initializer_list<const char*> chave) {
    // The default flags go on first because the loop then overrides them for the key fields; in
    // the reverse order the defaults could wipe out the key marks.
    sdsPadraoAfterOpen(dataSet);
    for (const char* nome : chave) {
        // A name absent from the opened result is passed over. Datasets such as sdsAux run
        // whatever text they are given, so their result need not contain both key columns.
        if (TField* campo = dataSet.FindField(QString::fromLatin1(nome))) {
            campo->ProviderFlags = pfInUpdate | pfInWhere | pfInKey;
        }
    }
}

void sdsAuxAfterOpen(TDataSet& dataSet) {
    FlagsComChave(dataSet, {"MENU", "CONTADOR"});
}

void sdsFordAfterOpen(TDataSet& dataSet) {
    FlagsComChave(dataSet, {"EMPRESA", "REVENDA", "CONTATO", "PROVIDENCIA"});
}

void sdsEnviaSMSAfterOpen(TDataSet& dataSet) {
    FlagsComChave(dataSet, {"EMPRESA", "REVENDA", "CONTATO"});
    // NOME and GRAVA lose all provider flags, so they take no part in the generated updates,
    // neither as written values nor in the where clause. They can travel with the row without
    // being stored.
    if (TField* nome = dataSet.FindField(QStringLiteral("NOME"))) {
        nome->ProviderFlags = 0;
    }
    if (TField* grava = dataSet.FindField(QStringLiteral("GRAVA"))) {
        grava->ProviderFlags = 0;
        // GRAVA also stops being required, so that a row can be posted without a value in it.
        grava->Required = false;
    }
}

// The table name is joined into the text, and the callers here pass only literals. The four key
// values stay named parameters, to be filled before the dataset is opened.
QString TextoFord(const QString& tabela) {
    return QStringLiteral("select * from ") + tabela +
           QStringLiteral(
               " \nwhere EMPRESA = :Empresa \nand REVENDA = :Revenda \nand CONTATO = :Contato \n"
               "and PROVIDENCIA = :Providencia \norder by CONTATO, PROVIDENCIA");
}

}  // namespace

bool ColunaDaTabela(TSQLConnection& conexao, const QString& tabela, const QString& nome) {
    // The condition is false for every row, so no data is fetched, yet the cursor still describes
    // all the columns of the table.
    auto cursor =
        conexao.OpenCursor(QStringLiteral("select * from ") + tabela + QStringLiteral(" where 1 = 0"));
    for (int i = 0; i < cursor->ColumnCount(); ++i) {
        // Only the database's side is upper-cased, so nome must already arrive in upper case:
        // "descricao" would not match a column DESCRICAO. The attribute look-ups convert their
        // argument before they get here.
        if (UpperCase(cursor->Column(i).Name) == nome) {
            return true;
        }
    }
    return false;
}

TdmFuncoesGeraisServer::TdmFuncoesGeraisServer(QObject* owner)
    : TDataModuleServer(VarianteFuncoesGerais(), owner) {
    // The datasets must exist before SetaConexao runs, since that call prepares them for the
    // connection.
    CriaComponentes();
    dmFuncoesGeraisServer = this;
    SetaConexao(Aplicacao);
}

TdmFuncoesGeraisServer::~TdmFuncoesGeraisServer() {
    // The data-lake export goes first, while the rest of the module and the library session are
    // still there for whatever it has to complete.
    dataLake_.reset();
    // Only a session that CriadmServer saw accepted is finalised. Binding the library happens
    // inside the try as well, because an exception leaving a destructor would end the process.
    if (bPvSessaoAberta) {
        try {
            Biblioteca().Export<void (*)(intptr_t)>("DLL_FinalizaFuncoesGerais01")(iPvIDSessao);
        } catch (const std::exception&) {
            // Finalising is best effort: the process is going away with the module.
        }
    }
    if (dmFuncoesGeraisServer == this) {
        dmFuncoesGeraisServer = nullptr;
    }
}

// Creates the export on first use and returns the same object from then on. The module keeps
// ownership, so the reference must not outlive it.
TDataLakeServer& TdmFuncoesGeraisServer::DataLake() {
    if (!dataLake_)
        dataLake_ = std::make_unique<TDataLakeServer>();
    return *dataLake_;
}

void TdmFuncoesGeraisServer::CriaComponentes() {
    // With poAllowCommandText the client side may send its own statement through the provider. The
    // pairs created with 0 do not allow that: the two Ford ones have a fixed text and take only
    // parameters, and sdsDisponivel gets its text on this side, in BuscaPercMargemLucro.
    const TProviderOptions texto = poAllowCommandText;
    const TProviderOptions textoAspas = poAllowCommandText | poUseQuoteChar;
    sdsAux = Par(QStringLiteral("Aux"), QString(), texto, upWhereKeyOnly).sds;
    sdsAux2 = Par(QStringLiteral("Aux2"), QString(), textoAspas).sds;
    sdsDisponivel = Par(QStringLiteral("Disponivel"), QString(), 0).sds;
    sdsRateio = Par(QStringLiteral("Rateio"), QString(), texto, upWhereKeyOnly).sds;
    sdsFordAux = Par(QStringLiteral("FordAux"), QString(), textoAspas).sds;
    sdsFordFacil = Par(QStringLiteral("FordFacil"), TextoFord(QStringLiteral("FOR_FORD_FACIL")), 0).sds;
    sdsFordSEIS = Par(QStringLiteral("FordSEIS"), TextoFord(QStringLiteral("FOR_FORD_SEIS")), 0).sds;
    sdsEnviaSMS = Par(QStringLiteral("EnviaSMS"), QString(), textoAspas, upWhereKeyOnly).sds;
    sdsEmailSMS = Par(QStringLiteral("EmailSMS"), QString(), textoAspas, upWhereKeyOnly).sds;
    sdsRecalculaBasePisCofins =
        Par(QStringLiteral("RecalculaBasePisCofins"), QString(), texto, upWhereKeyOnly).sds;
    sdsMovtoItemSubstituido = Par(QStringLiteral("MovtoItemSubstituido"), QString(), textoAspas).sds;
    sdsMovtoCapaSubstituido = Par(QStringLiteral("MovtoCapaSubstituido"), QString(), textoAspas).sds;
    sdsBuscaGrupo = DataSet(QStringLiteral("sdsBuscaGrupo"));
    sdsExecutaDML = DataSet(QStringLiteral("sdsExecutaDML"));
    // Without parameter checking, a colon in the statement stays plain text. A literal such as
    // '10:30' would otherwise be read as containing a parameter named 30, and ExecutaDML has to
    // run its text as given.
    sdsExecutaDML->ParamCheck = false;
    sdsAux1 = DataSet(QStringLiteral("sdsAux1"));
    sdsAuxiliar = DataSet(QStringLiteral("sdsAuxiliar"));
    sdsAuxClassificacao = DataSet(QStringLiteral("sdsAuxClassificacao"));
    sdsAuxLoc = DataSet(QStringLiteral("sdsAuxLoc"));
    // Both objects have the module as their parent, so Qt deletes them with it and the destructor
    // need not.
    cdsImpostos = new TClientDataSet(this);
    cdsImpostos->setObjectName(QStringLiteral("cdsImpostos"));
    dtsImpostos = new TDataSource(this);
    dtsImpostos->setObjectName(QStringLiteral("dtsImpostos"));
    dtsImpostos->SetDataSet(cdsImpostos);

    // Each dataset obtained from Par gets an AfterOpen handler here, because the provider flags
    // belong to the fields and have to be set once an open has produced them. The datasets
    // obtained from DataSet get none. A new pair needs an entry in one of these groups.
    for (TSQLDataSet* dataSet : {sdsAux, sdsRateio, sdsRecalculaBasePisCofins}) {
        dataSet->AfterOpen = &sdsAuxAfterOpen;
    }
    sdsFordFacil->AfterOpen = &sdsFordAfterOpen;
    sdsFordSEIS->AfterOpen = &sdsFordAfterOpen;
    sdsEnviaSMS->AfterOpen = &sdsEnviaSMSAfterOpen;
    for (TSQLDataSet* dataSet : {sdsAux2, sdsDisponivel, sdsFordAux, sdsEmailSMS, sdsMovtoItemSubstituido,
                                 sdsMovtoCapaSubstituido}) {
        dataSet->AfterOpen = &sdsPadraoAfterOpen;
    }
}

void TdmFuncoesGeraisServer::SetaConexao(QObject*) {
    // When there is no connection module, a null connection is handed on instead of dereferencing
    // the missing module.
    PreparaServidor(dmConexao ? dmConexao->SQLConnection : nullptr);
}

TSiblingLibrary& TdmFuncoesGeraisServer::Biblioteca() {
    return TSiblingLibrary::Bind(kBiblioteca);
}

// Passes the addresses of the application context and of the connection together with the session
// number. Doing this before each request lets the library see a context or connection replaced
// since the last one.
void TdmFuncoesGeraisServer::AtualizaTAplicacao() {
    Biblioteca().Export<void (*)(void*, void*, intptr_t)>("DLL_AtualizaTAplicacaoFuncoesGerais01")(
        Aplicacao, dmConexao ? dmConexao->SQLConnection : nullptr, iPvIDSessao);
}

// The hand-over comes before the entry object is built, so a caller that starts from Entradas
// cannot forget it. VerificaVersao calls an export directly and therefore does the hand-over
// itself.
TVIVarevovEdivad01 TdmFuncoesGeraisServer::Entradas() {
    AtualizaTAplicacao();
    return TVIVarevovEdivad01(Biblioteca());
}

// This and the next four methods add only two things to the library's entry: the context hand-over
// made by Entradas and the session number as last argument. Results and exceptions pass through
// unchanged.
QString TdmFuncoesGeraisServer::EnviaSMS(int iPfEmpresa, int iPfRevenda, qint64 iPfContato,
                                         const QString& sPfProvedor, TJSONCallback* cbPfMensagem) {
    return Entradas().EnviaSMS(iPfEmpresa, iPfRevenda, iPfContato, sPfProvedor, cbPfMensagem, iPvIDSessao);
}

QString TdmFuncoesGeraisServer::EnviaSMSProvidencia(int iPfEmpresa, int iPfRevenda, qint64 iPfContato,
                                                    int iPfProvidencia, const QString& sPfProvedor,
                                                    TJSONCallback* cbPfMensagem) {
    return Entradas().EnviaSMSProvidencia(iPfEmpresa, iPfRevenda, iPfContato, iPfProvidencia, sPfProvedor,
                                          cbPfMensagem, iPvIDSessao);
}

int TdmFuncoesGeraisServer::BuscaFrequenciaSMS(int iPfEmpresa, int iPfRevenda) {
    return Entradas().BuscaFrequenciaSMS(iPfEmpresa, iPfRevenda, iPvIDSessao);
}

QString TdmFuncoesGeraisServer::BuscaClienteDataLake(const QString& pCpf, const QString& pUsuario,
                                                     const QString& pCgcEmpresa,
                                                     const QString& pEnderecoWeb) {
    return Entradas().BuscaClienteDataLake(pCpf, pUsuario, pCgcEmpresa, pEnderecoWeb, iPvIDSessao);
}

void TdmFuncoesGeraisServer::AtualizaBrisko(int pAvaliacao, int pIDBrisko, const QString& pJSon) {
    Entradas().AtualizaBrisko(pAvaliacao, pIDBrisko, pJSon, iPvIDSessao);
}

bool TdmFuncoesGeraisServer::CriadmServer(QString& pVersaoDll) {
    TSiblingLibrary& biblioteca = Biblioteca();
    // Without an application context the library is asked with an empty database version.
    const QString versaoBD = Aplicacao ? Aplicacao->VersaoBD : QString();
    const bool aceita = biblioteca.Export<int32_t (*)(VVTextoIn, intptr_t)>("DLL_InicializaFuncoesGerais01")(
                            SiblingTextArg(versaoBD), iPvIDSessao) != 0;
    // Records the answer for the destructor: after a refusal there is no session to finalise.
    bPvSessaoAberta = aceita;
    // The version is read whether or not the session was accepted, so the caller can name the
    // library's version in a refusal message too.
    pVersaoDll = TSiblingText::Of<>(biblioteca, "DLL_VersaoFuncoesGerais01");
    return aceita;
}

void TdmFuncoesGeraisServer::VerificaVersao(const QString& pPrograma, const QString& pVersao) {
    AtualizaTAplicacao();
    TSiblingLibrary& biblioteca = Biblioteca();
    // Holds the text the library writes through Out. It is read only after a refusal, where it
    // becomes the message of the exception.
    TSiblingText erro(biblioteca);
    const bool aceita =
        biblioteca.Export<int32_t (*)(VVTexto*, VVTextoIn, VVTextoIn, intptr_t)>("DLL_VerificaVersao")(
            erro.Out(), SiblingTextArg(pPrograma), SiblingTextArg(pVersao), iPvIDSessao) != 0;
    if (!aceita) {
        throw Exception(erro.Text());
    }
}

bool TdmFuncoesGeraisServer::ExecutaDML(TSQLConnection* tConexao, const QString& sPfComando) {
    try {
        sdsExecutaDML->Close();
        // The connection is set on every call, so the statement runs on the caller's connection
        // and not on the one used by the previous call.
        sdsExecutaDML->SetSQLConnection(tConexao);
        sdsExecutaDML->SetCommandText(sPfComando);
        sdsExecutaDML->ExecSQL(false);
        return true;
    } catch (const std::exception& e) {
        // The text is replaced only on failure and is not cleared on success, so it is meaningful
        // only right after a false result.
        sPvMensagemErro = QString::fromUtf8(e.what());
        return false;
    }
}

// A name that is no dataset of the module has nothing to close.
void TdmFuncoesGeraisServer::FechaSds(const QString& pNomeSds) {
    // The search compares Qt object names exactly, including upper and lower case, and looks only
    // at direct children of the module.
    if (auto* dataSet = findChild<TSQLDataSet*>(pNomeSds, Qt::FindDirectChildrenOnly)) {
        dataSet->Close();
    }
}

QString TdmFuncoesGeraisServer::SQLChaveComposta(const QString& PLista, const QString& PCampos,
                                                 const QString& SeparadorCampos,
                                                 const QString& SeparadorRegistros, const QString& PFormato) {
    // Only the first character of the field separator is used; an empty one is passed on as a null
    // character. The record separator keeps its full length.
    return MontaSQLChaveComposta(PLista, PCampos, SeparadorCampos.isEmpty() ? QChar() : SeparadorCampos[0],
                                 SeparadorRegistros, PFormato);
}

// Cuts the list into company.branch items and builds one term from each. With "1.2,1.3" and a
// comma, Opcao 0 gives "(E = 1 and R = 2) or (E = 1 and R = 3)" for fields E and R, Opcao 1 gives
// "E in (1,1)" and any other value gives "1,1". Repeated companies are kept.
QString TdmFuncoesGeraisServer::SQLEmpresaRevenda(const QString& PListaEmpresas, const QString& PCampoEmpresa,
                                                  const QString& PCampoRevenda, int Opcao,
                                                  const QString& Separador) {
    QStringList termos;
    QString lista = PListaEmpresas;
    while (!lista.isEmpty()) {
        // Positions count from 1, and 0 means no further separator. For "1.2,1.3" fim is 4: the
        // item is characters 1 to 3 and the rest starts at 5. An empty separator makes the whole
        // list a single item.
        const int fim = Separador.isEmpty() ? 0 : Pos(Separador, lista);
        const QString item = fim > 0 ? Copy(lista, 1, fim - 1) : lista;
        lista = fim > 0 ? Copy(lista, fim + Separador.size()) : QString();
        const int ponto = Pos(QStringLiteral("."), item);
        const QString empresa = ponto > 0 ? Copy(item, 1, ponto - 1) : QString();
        const QString revenda = ponto > 0 ? Copy(item, ponto + 1) : item;
        // Both go into the text bare: each must be a number.
        for (const QString* numero : {&empresa, &revenda}) {
            if (!numero->isEmpty()) {
                // Called only for its check: the returned value is dropped and the term uses the
                // text as it was received.
                NumeroSQL(*numero);
            }
        }
        termos.append(Opcao == 0 ? QStringLiteral("(") + PCampoEmpresa + QStringLiteral(" = ") + empresa +
                                       QStringLiteral(" and ") + PCampoRevenda + QStringLiteral(" = ") +
                                       revenda + QStringLiteral(")")
                                 : empresa);
    }
    if (Opcao == 0) {
        return termos.join(QStringLiteral(" or "));
    }
    const QString empresas = termos.join(QLatin1Char(','));
    return Opcao == 1 ? PCampoEmpresa + QStringLiteral(" in (") + empresas + QStringLiteral(")") : empresas;
}

// Each item is a number: it reaches the statement only through an integer.
QString TdmFuncoesGeraisServer::VerificaEmpresaRevenda(const QString& sPfCampo,
                                                       const QString& sPfEmpresaRevenda, int iPfMenu,
                                                       int iPfUsuario) {
    // This path returns the list exactly as given, spaces included, and does not need the general
    // module, which is why that module is tested only afterwards.
    if (iPfUsuario == 0 || BuscaGrupo(iPfUsuario) == 0) {
        return sPfCampo;
    }
    if (!dmGeralServer) {
        throw Exception(QStringLiteral("O módulo geral não foi criado."));
    }
    // This local name hides the module's own sdsAux: the queries run on the general module's
    // dataset, whose previous text and result are lost.
    TSQLDataSet& sdsAux = *dmGeralServer->sdsAux;
    // Tells whether the user has a row for the menu. Without a branch the condition on REVENDA is
    // left out, so in mode "E" a right in one branch is enough for the whole company.
    auto permitido = [&](int empresa, std::optional<int> revenda) {
        QString sql = QStringLiteral(" select MENU                from GER_USUARIO_MENU   where EMPRESA = ") +
                      IntToStr(empresa);
        if (revenda) {
            sql += QStringLiteral("    and REVENDA = ") + IntToStr(*revenda);
        }
        sql += QStringLiteral("    and USUARIO = ") + IntToStr(iPfUsuario) +
               QStringLiteral("    and MENU =    ") + IntToStr(iPfMenu);
        sdsAux.Close();
        sdsAux.SetCommandText(sql);
        sdsAux.Open();
        const bool achou = !sdsAux.IsEmpty();
        sdsAux.Close();
        return achou;
    };
    QString resultado;
    for (const QString& parte : sPfCampo.split(QLatin1Char(','))) {
        const QString item = Trim(parte);
        // The first blank item ends the walk: in "1,,3" only 1 is checked and 3 does not reach the
        // result.
        if (item.isEmpty()) {
            break;
        }
        if (sPfEmpresaRevenda == QStringLiteral("E")) {
            if (permitido(StrToInt(item), std::nullopt)) {
                resultado += item + QStringLiteral(", ");
            }
        } else if (sPfEmpresaRevenda == QStringLiteral("R")) {
            // In mode "R" the items are branch numbers, and the company is taken from the session.
            if (permitido(Aplicacao->Empresa, StrToInt(item))) {
                resultado += item + QStringLiteral(", ");
            }
        } else if (sPfEmpresaRevenda == QStringLiteral("ER")) {
            // An item "1.2" splits into company 1 and branch 2, and is written back without inner
            // spaces. A missing half reads as an empty text, which then goes to StrToInt.
            const QStringList partes = item.split(QLatin1Char('.'));
            const QString empresa = Trim(partes.value(0));
            const QString revenda = Trim(partes.value(1));
            if (permitido(StrToInt(empresa), StrToInt(revenda))) {
                resultado += empresa + QStringLiteral(".") + revenda + QStringLiteral(",");
            }
        }
    }
    // Each accepted item leaves a separator behind it, so the text here may be "1, 3, ". A mode
    // other than "E", "R" or "ER" accepts nothing and gives an empty text.
    return RetiraVirgulasExtremas(resultado);
}

// Runs a one-column query by key and returns the first row's value. An empty result may mean no
// row, an empty value or a failure; only a failure sends mensagemErro, and only when it is asked
// for and there is a callback. The table and key names are joined into the text, so callers pass
// literals for them.
QString TdmFuncoesGeraisServer::BuscaAtributo(const QString& tabela, const QString& chave,
                                              const TParam& valorChave, const QString& atributo,
                                              TJSONCallback* cbPfMensagem, bool ExibirMsgErro,
                                              const QString& mensagemErro) {
    QString resultado;
    try {
        TSQLConnection& conexao = *dmConexao->SQLConnection;
        // The column name reaches the text, so only a column of the table is let through.
        if (!ColunaDaTabela(conexao, tabela, atributo)) {
            throw Exception(QStringLiteral("Coluna inexistente: ") + atributo);
        }
        TSQLDataSet consulta;
        consulta.SetSQLConnection(&conexao);
        consulta.SetCommandText(QStringLiteral(" SELECT ") + atributo + QStringLiteral(" FROM ") + tabela +
                                QStringLiteral("   WHERE ") + chave + QStringLiteral(" = :") + chave);
        // The key's name serves as both column and parameter name, and Assign brings the caller's
        // type along, so a text key and an integer key work alike.
        consulta.Params.ParamByName(chave).Assign(valorChave);
        consulta.Open();
        if (!consulta.IsEmpty()) {
            resultado = consulta.Fields(0).AsString();
        }
        consulta.Close();
    } catch (const std::exception&) {
        // The exception stops here, the one raised for an unknown column included: the caller gets
        // an empty text and the details are replaced by its own message.
        resultado.clear();
        if (ExibirMsgErro && cbPfMensagem) {
            cbPfMensagem->Execute(
                nlohmann::json((QStringLiteral("mtError") + SeparadorMensagem + mensagemErro).toStdString()));
        }
    }
    return resultado;
}

QString TdmFuncoesGeraisServer::BuscaAtributoTransacao(const QString& Transacao, const QString& Atributo,
                                                       TJSONCallback* cbPfMensagem, bool ExibirMsgErro) {
    // Upper case is what ColunaDaTabela compares with, so callers may write the attribute in
    // either case.
    const QString coluna = UpperCase(Atributo);
    TParam valor(QStringLiteral("TIPO_TRANSACAO"), ftString, ptInput);
    valor.SetAsString(Transacao);
    return BuscaAtributo(QStringLiteral("FAT_TIPO_TRANSACAO"), QStringLiteral("TIPO_TRANSACAO"), valor,
                         coluna, cbPfMensagem, ExibirMsgErro,
                         QStringLiteral("[Erro 2368] Não foi possível obter o campo [%1] da transação [%2].")
                             .arg(coluna, QuotedStr(Transacao)));
}

QString TdmFuncoesGeraisServer::BuscaAtributoFonteFornecedora(int Fonte, const QString& Atributo,
                                                              TJSONCallback* cbPfMensagem,
                                                              bool ExibirMsgErro) {
    const QString coluna = UpperCase(Atributo);
    // Unlike the transaction code, this key is bound as an integer, and it appears without quotes
    // in the message.
    TParam valor(QStringLiteral("FONTE"), ftInteger, ptInput);
    valor.SetAsInteger(Fonte);
    return BuscaAtributo(
        QStringLiteral("FAT_FONTE"), QStringLiteral("FONTE"), valor, coluna, cbPfMensagem, ExibirMsgErro,
        QStringLiteral("[Erro 2369] Não foi possível obter o campo [%1] da fonte fornecedora [%2].")
            .arg(coluna, IntToStr(Fonte)));
}

double TdmFuncoesGeraisServer::BuscaPercMargemLucro(int pEmpresa, int pRevenda, int pCliente,
                                                    int PCodTributacao, const QString& pTipoTransacao,
                                                    const QString& pUF, const QString& PNCM,
                                                    const QString& PItemOriginal) {
    TSQLDataSet& sds = *sdsDisponivel;
    // The query runner handed to PercMargemLucro, which supplies the statements and their values.
    // It copies the first row out, so the next statement can reuse the same dataset; an empty list
    // means that there was no row.
    auto primeiraLinha = [&sds](const QString& sql, const TValoresConsulta& valores) {
        sds.Close();
        sds.SetCommandText(sql);
        for (const auto& [nome, valor] : valores) {
            // The parameters are looked up after the text is set, since they come from the names
            // found in it.
            TParam& param = sds.Params.ParamByName(QString::fromLatin1(nome));
            if (valor.typeId() == QMetaType::QString) {
                param.SetAsString(valor.toString());
            } else {
                // Whatever is not text is bound as a whole number, so a value with decimals would
                // lose its fraction here.
                param.SetAsInteger(valor.toLongLong());
            }
        }
        sds.Open();
        QVariantList linha;
        if (!sds.IsEmpty()) {
            for (int i = 0; i < sds.FieldCount(); ++i) {
                linha.append(sds.Fields(i).Value());
            }
        }
        return linha;
    };
    const double resultado = PercMargemLucro(primeiraLinha, pEmpresa, pRevenda, pCliente, PCodTributacao,
                                             pTipoTransacao, pUF, PNCM, PItemOriginal);
    sds.Close();
    return resultado;
}

// Reads the branch's setting once and keeps it for Utiliza4DecimaisPecas, which answers false
// until this has run. After a change of session branch it must run again, or the old branch's
// answer remains.
void TdmFuncoesGeraisServer::PovoaUsa4CasasDecimais() {
    const int empresa = Aplicacao ? Aplicacao->Empresa : 0;
    const int revenda = Aplicacao ? Aplicacao->Revenda : 0;
    sdsAux1->Close();
    sdsAux1->SetCommandText(
        QStringLiteral(" select USAR_4DECIMAIS_PECAS  from ger_revenda  where empresa = ") +
        IntToStr(empresa) + QStringLiteral(" and revenda = ") + IntToStr(revenda));
    sdsAux1->Open();
    // Only a row holding exactly "S" switches the four decimals on; a missing row or another value
    // switches them off.
    bPvUtiliza4DecimaisPecas = !sdsAux1->IsEmpty() && sdsAux1->Fields(0).AsString() == QStringLiteral("S");
    sdsAux1->Close();
}

// Uses a dataset of its own, so calling it does not disturb a result open elsewhere in the module.
// The group is copied before the close, and a user without a row gives 0.
int TdmFuncoesGeraisServer::BuscaGrupo(int PUsuario) {
    sdsBuscaGrupo->Close();
    sdsBuscaGrupo->SetCommandText(QStringLiteral("select grupo from ger_usuario where usuario = ") +
                                  IntToStr(PUsuario));
    sdsBuscaGrupo->Open();
    const int grupo = sdsBuscaGrupo->IsEmpty() ? 0 : sdsBuscaGrupo->Fields(0).AsInteger();
    sdsBuscaGrupo->Close();
    return grupo;
}
