/*
 * Settles which company and branch a session works in, loads that branch's settings into
 * TAplicacao and answers later questions about dates, versions, parameters, projects and brands.
 * BuscaRevendaPadraoUsuarioWeb sets Empresa and Revenda; BuscaDadosRevendaWeb then checks them and
 * the processing date before CarregaRevenda copies the branch row into members, so the login steps
 * must run in that order. Queries go through Consulta, which hands back an owned copy, or through
 * NoDataSetCompartilhado, which borrows a shared dataset for one read. A failed Consulta raises an
 * exception, while a broken business rule returns false with a message. Yes/no parameters and
 * project switches are kept in one process-wide cache keyed by company and branch.
 */
#include "core/context/uAplicacaoConsultas.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QTextStream>
#include <algorithm>
#include <cmath>
#include <map>
#include <memory>

#include "core/utils/QORUtilsArquivos.h"
#include "core/sql/QORUtilsSQL.h"
#include "core/context/uAplicacao.h"
#include "core/context/uAtualizacao.h"
#include "core/connection/uRelogioDaNota.h"
#include "core/connection/udmConexao.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/Field.h"
#include "platform/sql/SQLConnection.h"
#include "platform/text/Exceptions.h"
#include "platform/text/NumberText.h"
#include "platform/text/TextUtils.h"

namespace {

// Function code looked up in GER_FUNCAO_USUARIO to see whether the user may work on a date other
// than today. The text of error 2454 repeats the number, so the two must change together.
constexpr int FuncaoAlteraDataProcessamento = 247;
// TDateTime counts in days, so a number of hours is divided by this before it is added: 6 hours
// become 0.25.
constexpr double HorasPorDia = 24.0;

// Cache group for the branch parameters. Projects use their own code as the group, so this name
// must not equal a project code.
const QString kGrupoParametros = QStringLiteral("PGER");

// The projects checked without ForcaValidacao, with the procedure name each is known by.
const struct {
    const char* projeto;
    const char* procedimento;
} kProjetosConhecidos[] = {
    {"P639", "ProjetoGarRecallAtivo"},
    {"P519", ""},
    {"P027", ""},
    {"P649", ""},
};

// The match is exact and case-sensitive, so "p639" is not known.
bool ProjetoConhecido(const QString& projeto) {
    for (const auto& conhecido : kProjetosConhecidos) {
        if (projeto == QLatin1String(conhecido.projeto)) {
            return true;
        }
    }
    return false;
}

QString Num(int valor) {
    return IntToStr(valor);
}

// A caller-owned copy of the query's rows; a failed statement raises its text.
std::unique_ptr<TClientDataSet> Consulta(const QString& sql) {
    std::unique_ptr<TClientDataSet> dados;
    // A false result and a missing dataset are treated alike, so callers can use the returned
    // pointer without testing it. A query that finds no rows is not an error and comes back as an
    // empty dataset.
    if (!dmConexao->RetornaDataset(dados, sql, QString(), QString()) || !dados) {
        throw Exception(dmConexao->GetMensagemErro());
    }
    return dados;
}

// Runs the text on one of the connection module's shared query datasets and reads it while open.
template <typename Leitura>
auto NoDataSetCompartilhado(TClientDataSet& dataSet, const QString& sql, Leitura leitura) {
    // Closes the dataset on the way out, also when Open or the reader throws, so the next borrower
    // does not find it open. The reader's result is built before this destructor runs, so the
    // reader must return plain values and not references into the dataset. It must not borrow the
    // same dataset again while reading.
    struct TFecha {
        TClientDataSet& dataSet;
        ~TFecha() { dataSet.Close(); }
    } fecha{dataSet};
    // An earlier user may have left the dataset open, so it is closed before its text is replaced.
    dataSet.Close();
    dataSet.CommandText = sql;
    dataSet.Open();
    return leitura(dataSet);
}

// Only an exact capital "S" counts as yes; a blank, "N" or "s" is no.
bool CampoS(const TDataSet& dataSet, const char* campo) {
    return dataSet.FieldByName(QString::fromLatin1(campo)).AsString() == QLatin1String("S");
}

QString Texto(const TDataSet& dataSet, const char* campo) {
    return dataSet.FieldByName(QString::fromLatin1(campo)).AsString();
}

int Inteiro(const TDataSet& dataSet, const char* campo) {
    return dataSet.FieldByName(QString::fromLatin1(campo)).AsInteger();
}

// The server's "dd/mm/yyyy hh:nn:ss" text, read in that form whatever the process settings say.
TDateTime LeDataHoraTexto(const QString& texto) {
    TFormatSettings formato = FormatSettings();
    formato.ShortDateFormat = QStringLiteral("dd/mm/yyyy");
    formato.DateSeparator = QLatin1Char('/');
    formato.TimeSeparator = QLatin1Char(':');
    return StrToDateTime(Trim(texto), formato);
}

// The memory figures of the machine, in bytes, as the system reports them.
struct TStatusMemoria {
    int Carga = 0;
    double TotalFisica = 0;
    double DisponivelFisica = 0;
    double TotalPaginacao = 0;
    double DisponivelPaginacao = 0;
    double TotalVirtual = 0;
    double DisponivelVirtual = 0;
};

// Reads /proc/meminfo into a name-to-bytes map and picks the figures from it. If the file can't be
// opened or a name is absent, the map lookup yields 0, so the affected figures are zero and no
// error is raised.
TStatusMemoria LeStatusMemoria() {
    std::map<QString, double> valores;
    QFile arquivo(QStringLiteral("/proc/meminfo"));
    if (arquivo.open(QIODevice::ReadOnly | QIODevice::Text)) {
        QTextStream entrada(&arquivo);
        // readLine gives a null string only at the end, while an empty line is empty but not null,
        // so a blank line does not stop the loop. The file size can't serve as the end test,
        // because files under /proc report zero.
        for (QString linha = entrada.readLine(); !linha.isNull(); linha = entrada.readLine()) {
            const QStringList partes = linha.simplified().split(QLatin1Char(' '));
            if (partes.size() >= 2) {
                // The name loses its trailing colon and the kB figure becomes bytes: "MemTotal:
                // 2048 kB" is stored as MemTotal = 2097152.
                valores[partes[0].chopped(1)] = partes[1].toDouble() * 1024;
            }
        }
    }
    TStatusMemoria status;
    status.TotalFisica = valores[QStringLiteral("MemTotal")];
    status.DisponivelFisica = valores[QStringLiteral("MemAvailable")];
    status.TotalPaginacao = valores[QStringLiteral("SwapTotal")];
    status.DisponivelPaginacao = valores[QStringLiteral("SwapFree")];
    // The commit limit is what the system lets the processes reserve.
    status.TotalVirtual = valores[QStringLiteral("CommitLimit")];
    // With overcommit the kernel may have promised more than the commit limit, which would make
    // the difference negative, so it is held at zero.
    status.DisponivelVirtual = std::max(0.0, status.TotalVirtual - valores[QStringLiteral("Committed_AS")]);
    // Guards the division when no total was read. With 16000 in total and 4000 available the load
    // is 12000 * 100 / 16000 = 75, with decimals cut off.
    if (status.TotalFisica > 0) {
        status.Carga =
            static_cast<int>((status.TotalFisica - status.DisponivelFisica) * 100 / status.TotalFisica);
    }
    return status;
}

QString Bytes(double valor) {
    return FormatFloat(QStringLiteral("#,##0"), valor) + QStringLiteral(" bytes");
}

}  // namespace

// The code is trimmed and upper-cased before the search, so " fiat " finds tmFiat. Codes such as
// FORD, MASS, FEND and VALT have no entry and give tmNone; the code below compares those as text
// through Marca().
TMarca MarcaDoCodigo(const QString& Codigo) {
    static const std::map<QString, TMarca> marcas = {
        {QStringLiteral("FIAT"), tmFiat},     {QStringLiteral("MBB"), tmMercedes},
        {QStringLiteral("GM"), tmGM},         {QStringLiteral("HYUN"), tmHyundai},
        {QStringLiteral("NISS"), tmNissan},   {QStringLiteral("NIS"), tmNissan},
        {QStringLiteral("ZRVK"), tmZorvek},   {QStringLiteral("AUDI"), tmAudi},
        {QStringLiteral("JEEP"), tmJeep},     {QStringLiteral("CHRY"), tmChrysler},
        {QStringLiteral("VW"), tmVolkswagen},
    };
    const auto marca = marcas.find(UpperCase(Trim(Codigo)));
    return marca == marcas.end() ? tmNone : marca->second;
}

// Same lookup for the one-letter type codes; a blank or unlisted letter gives ttmNone.
TTipoMarca TipoMarcaDoCodigo(const QString& Codigo) {
    static const std::map<QString, TTipoMarca> tipos = {
        {QStringLiteral("Q"), ttmMaquinas},  {QStringLiteral("A"), ttmAutomoveis},
        {QStringLiteral("C"), ttmCaminhoes}, {QStringLiteral("M"), ttmMotos},
        {QStringLiteral("T"), ttmTratores},  {QStringLiteral("P"), ttmPostos},
    };
    const auto tipo = tipos.find(UpperCase(Trim(Codigo)));
    return tipo == tipos.end() ? ttmNone : tipo->second;
}

// Dates a new entry 480 hours, or 20 days, back. If the first read throws, the entry stays in the
// cache with this old date, so it is not taken for a fresh answer as long as the validity period
// is shorter than that.
TDataStore::TDataStore(TDateTime Agora) : FLastChange(Agora - 480 / HorasPorDia) {}

TDataStore& TDataStore::Define(const QString& Valor, TDateTime Agora) {
    FData = Valor;
    FLastChange = Agora;
    return *this;
}

// Booleans are held as "T" or "F" so that both kinds of value share the one text field.
TDataStore& TDataStore::Define(bool Valor, TDateTime Agora) {
    return Define(Valor ? QStringLiteral("T") : QStringLiteral("F"), Agora);
}

// Takes the time from the cache's own clock, the same one Boolean compares against, so that ages
// are measured on a single time base.
IDataStore& TDataStore::SetData(const QString& Valor) {
    return Define(Valor, CacheParametros().Relogio());
}

IDataStore& TDataStore::SetData(bool Valor) {
    return Define(Valor, CacheParametros().Relogio());
}

// Returns the stored answer while it is young enough and otherwise calls Le and stores what it
// gives. Group, key, company and branch together identify an answer, so switching branch never
// returns the other branch's value.
bool TCacheParametros::Boolean(const QString& Grupo, const QString& Chave, int Empresa, int Revenda,
                               const std::function<bool()>& Le) {
    const TDateTime agora = Relogio();
    auto& grupo = grupos_[Grupo];
    auto& store = grupo[TChave(Chave, Empresa, Revenda)];
    // The limit itself still counts as valid. SegundosValidade is divided by the 86400 seconds of
    // a day to match the unit of TDateTime.
    if (store && agora <= store->LastChange() + SegundosValidade / 86400.0) {
        return store->GetDataAsBoolean();
    }
    if (!store) {
        store = std::make_shared<TDataStore>(agora);
    }
    // Le runs before the entry is touched. If it throws, the old value keeps its old date and the
    // next call tries again. On success the entry is dated with the moment before the query, so a
    // slow query does not lengthen its life.
    const bool valor = Le();
    store->Define(valor, agora);
    return valor;
}

// Built on first use and shared by the whole process, so callers see the same answers.
TCacheParametros& CacheParametros() {
    static TCacheParametros cache;
    return cache;
}

// Packs year and month into one number that orders correctly across a year change: December 2023
// is 202312 and January 2024 is 202401.
int AnoMes(TDateTime Data) {
    return YearOf(Data) * 100 + MonthOf(Data);
}

// Compares months only; the day plays no part. With the closing in 05/2024 and the server in
// 06/2024, a processing date in 06/2024 passes, 05/2024 fails because that month is closed and the
// server has moved on, and 07/2024 fails as later than the server. While the server is still in
// 05/2024, 05/2024 passes.
bool DataProcessamentoRejeitada(TDateTime DataProcessamento, TDateTime DataEncerramento,
                                TDateTime DataServidor, const QString& Sistema) {
    // These four systems skip the month rule altogether.
    for (const char* isento : {"AFX", "PDM", "NFE", "GMA"}) {
        if (Sistema == QLatin1String(isento)) {
            return false;
        }
    }
    const int processamento = AnoMes(DataProcessamento);
    const int encerramento = AnoMes(DataEncerramento);
    // Limits the processing date to one month after the closing, even when the server is further
    // ahead: closing 05/2024 and server 08/2024 still reject 07/2024. IncMonth carries December
    // over into the next year.
    const int mesSeguinte = AnoMes(IncMonth(DataEncerramento, 1));
    const int servidor = AnoMes(DataServidor);
    return processamento < encerramento || processamento > servidor || processamento > mesSeguinte ||
           (processamento == encerramento && servidor > processamento);
}

// An empty list covers everything. Otherwise both sides are wrapped in commas so that whole items
// are compared: looking for "1" in "11,21" searches ",1," in ",11,21," and fails. Items must be
// separated by bare commas, since a space next to one becomes part of the item.
bool ListaCobre(const QString& Lista, const QString& Valor) {
    const QString lista = Trim(Lista);
    return lista.isEmpty() || Pos(QStringLiteral(",") + Valor + QStringLiteral(","),
                                  QStringLiteral(",") + lista + QStringLiteral(",")) > 0;
}

// ---------------------------------------------------------------------------------------------
// Company, branch and session checks.

bool TAplicacao::BuscaRevendaPadraoUsuario(const QString& EmpresaAutomatico, const QString& RevendaAutomatico,
                                           bool bLcExibeMsg) {
    QString mensagem;
    return BuscaRevendaPadraoUsuarioWeb(EmpresaAutomatico, RevendaAutomatico, bLcExibeMsg, false, mensagem);
}

// Leaves the cursor on the matching row when it returns true, and the caller reads CAIXA and
// IMPRESSORA from there. On false the cursor has run to the end.
bool TAplicacao::UsuarioVinculado(TClientDataSet& dados, int empresa, int revenda) const {
    for (dados.First(); !dados.Eof(); dados.Next()) {
        if (Inteiro(dados, "EMPRESA") == empresa && Inteiro(dados, "REVENDA") == revenda) {
            return true;
        }
    }
    return false;
}

// Picks the session's branch from the rows linked to the user. With both automatic values given,
// that pair must be among them; if either is blank, the default branch is taken. A rejection
// leaves Empresa, Revenda and the cashier and printer codes as they were.
bool TAplicacao::BuscaRevendaPadraoUsuarioWeb(const QString& EmpresaAutomatico,
                                              const QString& RevendaAutomatico, bool bLcExibeMsg,
                                              bool pVornDMS, QString& pMensagem) {
    const QString semVinculo = QStringLiteral(
        "[Erro 2009] Nenhuma Revenda vinculada a este usuário. Comunique o administrador do sistema.");
    auto vinculos = Consulta(
        QStringLiteral("select EMPRESA, REVENDA, CAIXA, IMPRESSORA, PADRAO  from GER_USUARIO_REVENDA  where "
                       "USUARIO = ") +
        Num(Usuario));
    if (vinculos->IsEmpty()) {
        ReportaMensagem(semVinculo, bLcExibeMsg, pVornDMS, pMensagem);
        return false;
    }
    if (!EmpresaAutomatico.isEmpty() && !RevendaAutomatico.isEmpty()) {
        // An automatic login may only name a pair the user is linked to.
        int empresa = 0;
        int revenda = 0;
        // Text that is not a number is refused with the same message as an unlinked pair. The
        // values go to locals first, so a half-valid pair never reaches the members.
        if (!TryStrToInt(Trim(EmpresaAutomatico), empresa) ||
            !TryStrToInt(Trim(RevendaAutomatico), revenda) ||
            !UsuarioVinculado(*vinculos, empresa, revenda)) {
            ReportaMensagem(semVinculo, bLcExibeMsg, pVornDMS, pMensagem);
            return false;
        }
        Empresa = empresa;
        Revenda = revenda;
        // Reads the row on which UsuarioVinculado stopped, so nothing may move the cursor between
        // that check and this line.
        CaixaUsuarioRevenda = Inteiro(*vinculos, "CAIXA");
        ImpressoraUsuarioRomaneio = Inteiro(*vinculos, "IMPRESSORA");
        return true;
    }
    vinculos->First();
    auto tomaLinha = [this, &vinculos] {
        Empresa = Inteiro(*vinculos, "EMPRESA");
        Revenda = Inteiro(*vinculos, "REVENDA");
        CaixaUsuarioRevenda = Inteiro(*vinculos, "CAIXA");
        ImpressoraUsuarioRomaneio = Inteiro(*vinculos, "IMPRESSORA");
    };
    // The first row is the fallback for a user with no default marked; a row with PADRAO = "S"
    // then replaces it, and the first such row wins.
    tomaLinha();
    for (; !vinculos->Eof(); vinculos->Next()) {
        if (CampoS(*vinculos, "PADRAO")) {
            tomaLinha();
            break;
        }
    }
    return true;
}

bool TAplicacao::BuscaDadosRevenda(bool bLcExibeMsg) {
    QString mensagem;
    return BuscaDadosRevendaWeb(bLcExibeMsg, false, mensagem);
}

// Reads the row of the current Empresa and Revenda. Without a row, DataEncerramento and
// Bitributacao keep their earlier values.
void TAplicacao::VerificaDataEncerramento() {
    auto parametro = Consulta(
        QStringLiteral(
            "select DATA_ENCERRAMENTO, PECA_MAIS_DE_UMA_TRIBUTACAO   from PEC_PARAMETRO where EMPRESA = ") +
        Num(Empresa) + QStringLiteral("   and REVENDA = ") + Num(Revenda));
    if (!parametro->IsEmpty()) {
        DataEncerramento = parametro->FieldByName(QStringLiteral("DATA_ENCERRAMENTO")).AsDateTime();
        Bitributacao = CampoS(*parametro, "PECA_MAIS_DE_UMA_TRIBUTACAO");
    }
}

// Checks company, branch, permission and processing date in that order and loads the branch only
// when all pass. A rejection leaves the names and the hour difference cleared, while members set
// by CarregaRevenda, such as CNPJ and the brand, still hold what they had before.
bool TAplicacao::BuscaDadosRevendaWeb(bool bLcExibeMsg, bool pVornDMS, QString& pMensagem) {
    // Keeps the text in sPbMsgQueltaWeb as well as reporting it, and returns false so that a check
    // can end with a single return statement.
    auto rejeita = [&](const QString& texto, TMsgDlgType tipo = mtError) {
        sPbMsgQueltaWeb = texto;
        ReportaMensagem(texto, bLcExibeMsg, pVornDMS, pMensagem, tipo);
        return false;
    };
    sPbMsgQueltaWeb.clear();
    RazaoSocial.clear();
    NomeFantasia.clear();
    RevendaRodape.clear();
    QtdHorasDifServidor = 0;

    auto empresas =
        Consulta(QStringLiteral("select EMPRESA, NUMERO_FILIAIS from GER_EMPRESA order by EMPRESA"));
    // Must run before the date checks below, which compare against the DataEncerramento it loads.
    VerificaDataEncerramento();
    if (empresas->IsEmpty()) {
        return rejeita(QStringLiteral("[Erro 2005] Nenhuma empresa cadastrada."));
    }
    if (!empresas->Locate(QStringLiteral("EMPRESA"), Empresa)) {
        return rejeita(QStringLiteral("[Erro 2006] Empresa não encontrada. Código [%1]").arg(Empresa));
    }
    NrFiliais = Inteiro(*empresas, "NUMERO_FILIAIS");

    auto revendas = Consulta(
        QStringLiteral(
            "select REVENDA, RAZAO_SOCIAL, CNPJ, CLIENTE, REVENDA_MONTADORA, NOME_FANTASIA, "
            "USA_NOME_FANTASIA_RODAPE, QDT_HORAS_DIF_SERVIDOR, MARCA, TIPO_MARCA, DIR_ARQUIVOS, "
            "DIR_ARQUIVOS_WEB, DIR_ARQUIVOS_EXPORTACAO, EXTENSAO_RELATORIO, UF, ESTPECAS_ST, IPI_VENDA, "
            "USA_PAF_ECF, HOMOLOGACAO, ID_NO_ICARROS, USA_NFCE, NFCE_ENDERECO, SISTEMA_SAT, "
            "URL_VORN_DMS from GER_REVENDA where EMPRESA = ") +
        Num(Empresa) + QStringLiteral(" order by REVENDA"));
    if (revendas->IsEmpty()) {
        return rejeita(QStringLiteral("[Erro 2007] Nenhuma revenda cadastrada."));
    }
    // The company's name is taken from its branch 1, whatever branch the session uses. The next
    // Locate then moves the cursor to the session's branch, and the later reads and CarregaRevenda
    // depend on it staying there.
    NomeEmpresa =
        revendas->Locate(QStringLiteral("REVENDA"), 1) ? Texto(*revendas, "RAZAO_SOCIAL") : QString();
    if (!revendas->Locate(QStringLiteral("REVENDA"), Revenda)) {
        return rejeita(QStringLiteral("[Erro 2008] Revenda não encontrada. Código [%1]").arg(Revenda));
    }

    // User 0 gets a non-empty text without a query and so counts as permitted. For others an empty
    // result means the function was not granted.
    const QString permissao =
        Usuario == 0
            ? QStringLiteral("0")
            : dmConexao->ExecutaSQLString(
                  QStringLiteral(" select USUARIO from GER_FUNCAO_USUARIO  where  USUARIO = ") +
                  Num(Usuario) + QStringLiteral(" and    FUNCAO =  ") + Num(FuncaoAlteraDataProcessamento));
    // Read into a local because QtdHorasDifServidor stays at zero until the checks have passed.
    const int horasDifServidor = Inteiro(*revendas, "QDT_HORAS_DIF_SERVIDOR");
    TDateTime dataServidor = 0;
    // Called here only to fill dataServidor; the month rule is applied by the second call below,
    // after the permission check.
    DataProcessamentoInvalida(horasDifServidor, dataServidor);
    // dataServidor is a whole day, so DataProcessamento must carry no time of day to compare equal
    // to it.
    if (permissao.isEmpty() && DataProcessamento != dataServidor) {
        return rejeita(QStringLiteral(
            "[Erro 2454] Usuário não possui permissão para alterar a Data de Processamento.(Função 247)"));
    }
    if (DataProcessamentoInvalida(horasDifServidor, dataServidor)) {
        return rejeita(
            QStringLiteral(
                "Mês/Ano da Data de processamento não pode ser superior a dois meses que a data de "
                "encerramento. \r\n\r\nAltere o login para Mês/Ano [%1] e execute a classificação em: "
                "[Peças - Gerenciamento do Estoque - Planejamento - Classificação por frequência e "
                "valor] selecione as empresas e clique em [Executar].")
                .arg(FormatDateTime(QStringLiteral("mm/yyyy"), IncMonth(DataEncerramento, 1))),
            mtWarning);
    }
    CarregaRevenda(*revendas);
    return true;
}

// Hands back the branch's current day in DataServidor and returns whether the processing date
// breaks the month rule. DataServidor is filled even when the result is true.
bool TAplicacao::DataProcessamentoInvalida(int horasDifServidor, TDateTime& DataServidor) {
    const bool oracle = DialetoOracle(BancoDados);
    const QString sql =
        oracle ? QStringLiteral("select TO_CHAR(SYSDATE, 'DD/MM/YYYY HH24:MI:SS') from DUAL")
               : QStringLiteral(
                     "SELECT convert(varchar, CURRENT_TIMESTAMP, 103) + ' ' + convert(varchar, "
                     "CURRENT_TIMESTAMP, 108) Campo1 from GER_DBVERSAO where VERSAO is not null");
    const QString texto = NoDataSetCompartilhado(
        *dmConexao->cdsAux, sql, [](TClientDataSet& aux) { return aux.Fields(0).AsString(); });
    // The hour difference is added before the time is cut off, because it can change the day:
    // 31/05 23:00 plus 2 hours is 01/06 01:00, so the result is 01/06.
    DataServidor = Int(LeDataHoraTexto(texto) + horasDifServidor / HorasPorDia);
    return DataProcessamentoRejeitada(DataProcessamento, DataEncerramento, DataServidor, Sistema);
}

// Copies the row under the cursor into the members, so the caller must have located the branch
// first. The brand and type are set early because several later settings are derived from them.
void TAplicacao::CarregaRevenda(const TClientDataSet& revenda) {
    CNPJ = Texto(revenda, "CNPJ");
    ClienteRevenda = Inteiro(revenda, "CLIENTE");
    RevendaMontadora = Texto(revenda, "REVENDA_MONTADORA");
    RazaoSocial = Texto(revenda, "RAZAO_SOCIAL");
    NomeFantasia = Texto(revenda, "NOME_FANTASIA");
    RevendaRodape = CampoS(revenda, "USA_NOME_FANTASIA_RODAPE") ? NomeFantasia : RazaoSocial;
    QtdHorasDifServidor = Inteiro(revenda, "QDT_HORAS_DIF_SERVIDOR");

    const QString marca = Texto(revenda, "MARCA");
    // The table's WZ is turned into ZRVK, the code that MarcaDoCodigo knows. Later tests must use
    // Marca() and not the raw column.
    SetMarca(marca == QLatin1String("WZ") ? QStringLiteral("ZRVK") : marca);
    MostrarAGCO = Marca() == QLatin1String("MASS") || Marca() == QLatin1String("FEND") ||
                  Marca() == QLatin1String("VALT");
    TipoMarca = Texto(revenda, "TIPO_MARCA");
    DirArquivos = Texto(revenda, "DIR_ARQUIVOS");
    DirArquivosWeb = Texto(revenda, "DIR_ARQUIVOS_WEB");
    DirArquivosExportacao = Texto(revenda, "DIR_ARQUIVOS_EXPORTACAO");
    Extensao_agendaProc =
        Inteiro(revenda, "EXTENSAO_RELATORIO") != 0 ? QStringLiteral(".pdf") : QStringLiteral(".rpf");
    UFRevenda = Texto(revenda, "UF");

    Regime_Pecas_ST = CampoS(revenda, "ESTPECAS_ST");
    Tributa_IPI_Pecas = CampoS(revenda, "IPI_VENDA");
    UsaPAFECF = CampoS(revenda, "USA_PAF_ECF");
    Homologacao = CampoS(revenda, "HOMOLOGACAO");
    IntegraICarros = !revenda.FieldByName(QStringLiteral("ID_NO_ICARROS")).IsNull();

    // A non-blank URLAzure takes precedence over the address stored for the branch.
    URLVornDMS = Trim(URLAzure).isEmpty() ? Texto(revenda, "URL_VORN_DMS") : URLAzure;
    // The API address is the main one with each "VornDMSPrincipal" turned into "VornDMS"; an
    // address without that part is passed on unchanged.
    SetAPIVornDMS(StringReplace(URLVornDMS, QStringLiteral("VornDMSPrincipal"), QStringLiteral("VornDMS"),
                                rfReplaceAll));

    VerificaPolitica();
    // Cleared first so that a branch with no VEI_PARAMETRO row does not inherit the flags of the
    // branch loaded before.
    Usa_Preco_Pacote = false;
    Usa_Preco_Edicao = false;
    auto veiculos = Consulta(
        QStringLiteral(
            " select UTILIZA_PRECO_PACOTE, UTILIZA_PRECO_EDICAO    from VEI_PARAMETRO   where EMPRESA = ") +
        Num(Empresa) + QStringLiteral("    and REVENDA = ") + Num(Revenda));
    if (!veiculos->IsEmpty()) {
        Usa_Preco_Pacote = CampoS(*veiculos, "UTILIZA_PRECO_PACOTE");
        Usa_Preco_Edicao = CampoS(*veiculos, "UTILIZA_PRECO_EDICAO");
    }

    // VW qualifies only for type A, while AUDI qualifies with any type.
    SetQueltaVW((Marca() == QLatin1String("VW") && TipoMarca == QLatin1String("A")) ||
                Marca() == QLatin1String("AUDI"));
    UsaNFCe = CampoS(revenda, "USA_NFCE");
    UrlKelbClient = Texto(revenda, "NFCE_ENDERECO");
    SistemaSAT = Inteiro(revenda, "SISTEMA_SAT");
    if (Marca() == QLatin1String("FORD")) {
        Usa_FordSEIS = VerificaFordSEIS();
    }
}

// True when at least one branch's CNPJ is also listed in GER_EMPRESA_DESENVOLVEDORA.
// VersaoBDValida offers to update the stored version only on such a database.
bool TAplicacao::BancoDesenvolvedora() {
    auto revendas = Consulta(
        QStringLiteral("select R.CNPJ from GER_REVENDA R where R.CNPJ in (select D.CNPJ_EMPRESA_DESENV from "
                       "GER_EMPRESA_DESENVOLVEDORA D)"));
    return !revendas->IsEmpty();
}

// The outputs are reset before the row is read, so a second call with the same variables keeps
// nothing from the first. An empty table leaves the version blank and unmatched.
void TAplicacao::LeVersaoBanco(QString& versao, bool& confere, int& release, bool& temRelease) {
    NoDataSetCompartilhado(*dmConexao->cdsAux,
                           QStringLiteral("select * from GER_DBVERSAO where VERSAO is not null"),
                           [&](TClientDataSet& aux) {
                               versao.clear();
                               confere = false;
                               temRelease = false;
                               release = 0;
                               if (aux.IsEmpty()) {
                                   return 0;
                               }
                               versao = Texto(aux, "VERSAO");
                               // The stored version also matches once its letters T are dropped:
                               // "1.2T" agrees with a VersaoBD of "1.2".
                               QString semT = versao;
                               semT.remove(QLatin1Char('T'), Qt::CaseInsensitive);
                               confere = versao == VersaoBD || semT == VersaoBD;
                               // The column name differs between databases, so RELEASE is tried
                               // first and RELEASE_BANCO second. If neither exists, temRelease
                               // stays false and the caller skips the release check.
                               for (const char* coluna : {"RELEASE", "RELEASE_BANCO"}) {
                                   if (TField* campo = aux.FindField(QString::fromLatin1(coluna))) {
                                       temRelease = true;
                                       release = campo->AsInteger();
                                       break;
                                   }
                               }
                               return 0;
                           });
}

// Compares the version first and the release second. Both failures end in the file version check
// and return false, so true means that neither check objected.
bool TAplicacao::VersaoBDValida() {
    QString versao;
    bool confere = false;
    int release = 0;
    bool temRelease = false;
    LeVersaoBanco(versao, confere, release, temRelease);

    if (!confere && BancoDesenvolvedora()) {
        const QString pergunta =
            QStringLiteral(
                "Versão do banco de dados [%1] diferente da versão do executável [%2].\r\nDeseja "
                "atualizar a versão do banco de dados?")
                .arg(versao, VersaoBD);
        if (!PerguntaSimNao(pergunta, mtConfirmation)) {
            // exit only asks the event loop to stop and control comes back here, so the method
            // must still return false.
            QCoreApplication::exit(0);
            return false;
        }
        QString novaVersao = VersaoBD;
        novaVersao.replace(QLatin1Char(','), QLatin1Char('.'));
        if (!dmConexao->ExecutaDML(
                QStringLiteral("update GER_DBVERSAO    set VERSAO = ") + QuotedStr(novaVersao), false)) {
            throw Exception(dmConexao->GetMensagemErro());
        }
        // Reads the row again so that the checks below judge what the database now holds, release
        // included.
        LeVersaoBanco(versao, confere, release, temRelease);
    }

    // A login counts as automatic only when both menu and process are given. It skips the error
    // dialogs below but still runs the file check and gets false.
    const bool automatico = !MenuLoginAutomatico.isEmpty() && !ProcessoLoginAutomatico.isEmpty();
    auto verificaArquivos = [&] {
        VerificaVersaoArquivos(DirAtualizacao, NomeModulo(), true, automatico);
        return false;
    };
    if (!confere) {
        if (!automatico) {
            ReportaErro(
                QStringLiteral("[Erro 2003] Versão do banco de dados incorreta. \r\n\r\nClique em OK e "
                               "aguarde atualização do sistema, caso não ocorra, comunique o administrador "
                               "do sistema.\r\n\r\nVersão executável: [%1] \r\nVersão banco de dados: [%2] ")
                    .arg(VersaoBD, versao));
        }
        return verificaArquivos();
    }
    // A blank or non-numeric ReleaseBD counts as 0, which a stored release of 0 or more satisfies.
    const int releaseExigido = StrToIntDef(Trim(ReleaseBD), 0);
    if (temRelease && release < releaseExigido) {
        if (!automatico) {
            ReportaErro(QStringLiteral("É necessário executar o script [Script_Complementar_0503%1.exe]")
                            .arg(releaseExigido, 4, 10, QLatin1Char('0')));
        }
        return verificaArquivos();
    }
    return true;
}

// Returns true when the user was asked about changing the password, whatever the answer; the
// answer itself is in UsuarioTrocaSenha. The rule is read from company 1, branch 1, so it is the
// same for every session.
bool TAplicacao::VerificaTrocaSenha() {
    auto regra = Consulta(QStringLiteral(
        "select TROCA_SENHA_PERIODICA, QTDE_DIAS_TROCA_SENHA, QTDE_DIAS_AVISA_TROCA  from GER_REVENDA  where "
        "EMPRESA = 1  and   REVENDA = 1 "));
    UsuarioSenhaExpirada = false;
    // A last-change date of 0 stands for no date, from which no expiry can be worked out, so
    // nothing is asked.
    if (regra->IsEmpty() || !CampoS(*regra, "TROCA_SENHA_PERIODICA") || DtaUltTrocaSenha == 0) {
        return false;
    }
    const TDateTime limite = DtaUltTrocaSenha + Inteiro(*regra, "QTDE_DIAS_TROCA_SENHA");
    const bool oracle = DialetoOracle(BancoDados);
    const TDateTime hoje = NoDataSetCompartilhado(
        *dmConexao->cdsAux,
        oracle
            ? QStringLiteral("select TO_CHAR(SYSDATE, 'DD/MM/RRRR') from DUAL")
            : QStringLiteral(
                  "SELECT cast(CURRENT_TIMESTAMP as date) Campo1 from GER_DBVERSAO where VERSAO is not null"),
        [oracle](TClientDataSet& aux) {
            // Oracle sends the date as text without a time, and the other query gives a date
            // value. Both become a whole day for the comparison with the limit.
            return oracle ? LeDataHoraTexto(aux.Fields(0).AsString()) : Int(aux.Fields(0).AsDateTime());
        });
    // The limit day itself already counts as expired: changed on 1 March with 30 days allowed, the
    // password expires on 31 March.
    if (hoje >= limite) {
        UsuarioSenhaExpirada = true;
        UsuarioTrocaSenha =
            PerguntaSimNao(QStringLiteral("Sua Senha expirou.\r\nDeseja alterá-la agora?"), mtWarning);
        return true;
    }
    const int dias = DaysBetween(hoje, limite);
    // With a warning period of 5 days, 6 days left asks nothing and 5 days left asks.
    if (Inteiro(*regra, "QTDE_DIAS_AVISA_TROCA") < dias) {
        return false;
    }
    UsuarioTrocaSenha =
        PerguntaSimNao(QStringLiteral("Sua Senha expira em [%1] dias.\r\nDeseja alterá-la agora?").arg(dias),
                       mtConfirmation);
    return true;
}

// ---------------------------------------------------------------------------------------------
// Parameter, project and brand queries.

bool TAplicacao::ParametroS(const QString& sql) {
    auto parametro = Consulta(sql);
    return !parametro->IsEmpty() && parametro->Fields(0).AsString() == QLatin1String("S");
}

bool TAplicacao::ParOfi_UtilizaGarRecall() {
    return CacheParametros().Boolean(
        kGrupoParametros, QStringLiteral("ParOfi_UtilizaGarRecall"), Empresa, Revenda, [this] {
            return ParametroS(QStringLiteral("SELECT UTILIZA_GAR_RECALL FROM OFI_PARAMETRO WHERE "
                                             "EMPRESA = ") +
                              Num(Empresa) + QStringLiteral(" AND REVENDA = ") + Num(Revenda));
        });
}

bool TAplicacao::UtilizaAgendaOnline() {
    return CacheParametros().Boolean(
        kGrupoParametros, QStringLiteral("UtilizaAgendaOnline"), Empresa, Revenda, [this] {
            return ParametroS(QStringLiteral("SELECT rn.UTILIZA_AGENDA_ONLINE FROM "
                                             "REN_PARAMETRO rn WHERE rn.EMPRESA = ") +
                              Num(Empresa) + QStringLiteral(" AND rn.REVENDA = ") + Num(Revenda));
        });
}

// Keeps its answer in two members instead of the shared cache, so RelerParametros_GERProjeto does
// not refresh it. When no row is found nothing is remembered, and the next call queries again.
bool TAplicacao::NaoUsaContabilidade() {
    if (!fContabilidadeLida) {
        auto revenda =
            Consulta(QStringLiteral("select NAO_USA_CONTABILIDADE  from GER_REVENDA  where EMPRESA = ") +
                     Num(Empresa) + QStringLiteral(" and REVENDA = ") + Num(Revenda));
        if (!revenda->IsEmpty()) {
            fContabilidadeLida = true;
            fNaoUsaContabilidade = revenda->Fields(0).AsString() == QLatin1String("S");
        }
    }
    return fNaoUsaContabilidade;
}

void TAplicacao::RelerParametros_GERProjeto() {
    // Project answers and PGER parameters share this cache, so both are dropped together.
    CacheParametros().Clear();
}

// The four lists for user, branch, brand type and brand must all cover the session; a blank list
// sets no limit.
bool TAplicacao::ProjetoCobreSessao(const TClientDataSet& projeto) const {
    const QString parEmpresaRevenda = Num(Empresa) + QLatin1Char('.') + Num(Revenda);
    const QString empresasRevendas = Trim(Texto(projeto, "EMPRESA_REVENDA"));
    // The branch list may hold bare pairs or quoted ones. For company 2, branch 1, "2.1,2.2"
    // matches between commas and "'2.1','2.2'" matches between quotes.
    const bool cobreRevenda =
        ListaCobre(empresasRevendas, parEmpresaRevenda) ||
        Pos(QLatin1Char('\'') + parEmpresaRevenda + QLatin1Char('\''), empresasRevendas) > 0;
    const QString tiposMarca = Trim(Texto(projeto, "TIPO_MARCA"));
    // A type list of just "X" stands for every type, as a blank one does.
    const bool cobreTipo = ListaCobre(tiposMarca, TipoMarca) || tiposMarca == QLatin1String("X");
    return ListaCobre(Texto(projeto, "USUARIO"), Num(Usuario)) && cobreRevenda && cobreTipo &&
           ListaCobre(Texto(projeto, "MARCA"), Marca());
}

// Answers whether a project is active for the session. SQL narrows the rows by state, and
// ProjetoCobreSessao then tests the lists in the row found.
bool TAplicacao::ProjetoAtivo_GerProjeto(const QString& AProjeto, const QString& AProcName,
                                         bool AConsideraTodasMarcas, bool ALiberado, const QString& ATipo,
                                         bool ForcaValidacao) {
    // An unknown project gets false without a query or a cache entry, unless ForcaValidacao is
    // set.
    if (!ProjetoConhecido(AProjeto) && !ForcaValidacao) {
        return false;
    }
    // The cache key is the project, AProcName, company and branch; the remaining arguments are not
    // part of it.
    return CacheParametros().Boolean(AProjeto, AProcName, Empresa, Revenda, [&] {
        QString sql =
            QStringLiteral(
                "SELECT USUARIO, EMPRESA_REVENDA, TIPO_MARCA, MARCA, SITUACAO, DESCRICAO FROM GER_PROJETOS "
                "WHERE      PROJETO = ") +
            QuotedStr(AProjeto) + QStringLiteral(" AND ATIVO   = 'S' ");
        // With ForcaValidacao only the project code and ATIVO are filtered, and the type, brand
        // and situation arguments have no effect.
        if (!ForcaValidacao) {
            sql += QStringLiteral(" AND TIPO = ") + QuotedStr(ATipo) + QStringLiteral(" ");
            if (!AConsideraTodasMarcas) {
                // The commas around the brand make it match whole items of the MARCA list only, as
                // ListaCobre does. The two engines differ in both function name and argument
                // order.
                const QString marca = QuotedStr(QStringLiteral(",") + Trim(Marca()) + QStringLiteral(","));
                sql += DialetoOracle(BancoDados)
                           ? QStringLiteral(" AND (INSTR(',' || MARCA || ',', ") + marca +
                                 QStringLiteral(") > 0)")
                           : QStringLiteral(" AND (CHARINDEX(") + marca +
                                 QStringLiteral(", ',' + MARCA + ',') > 0)");
            }
            sql += ALiberado ? QStringLiteral(" AND SITUACAO IN('L')")
                             : QStringLiteral(" AND SITUACAO IN('H','L')");
        }
        auto projeto = Consulta(sql);
        // Judges only the row the dataset opens on, even if the query returns more.
        return !projeto->IsEmpty() && ProjetoCobreSessao(*projeto);
    });
}

bool TAplicacao::ProjetoAtivo_GerProjetos(const QString& AProjeto) {
    // ForcaValidacao is true, so the project need not be in the known list and the blank type is
    // never compared.
    return ProjetoAtivo_GerProjeto(AProjeto, QString(), false, false, QString(), true);
}

bool TAplicacao::UtilizaGrupoEconomico() {
    return ProjetoAtivo_GerProjeto(QStringLiteral("P649"), QString(), false, false, QStringLiteral("P"),
                                   false);
}

bool TAplicacao::UtilizaServiceBoxPSA() {
    return ProjetoAtivo_GerProjeto(QStringLiteral("P027"), QString(), false, false, QStringLiteral("P"),
                                   false);
}

bool TAplicacao::UtilizaLeadsNok() {
    try {
        return ProjetoAtivo_GerProjeto(QStringLiteral("P521"), QString(), false, false, QStringLiteral("P"),
                                       false);
    } catch (const std::exception& e) {
        qWarning().noquote() << "UtilizaLeadsNok:" << QString::fromUtf8(e.what());
        return false;
    }
}

// The agenda parameter is read only when the project is active, because && stops at the first
// false.
bool TAplicacao::UtilizaReagendamentoRenault() {
    return ProjetoAtivo_GerProjeto(QStringLiteral("P519"), QString(), false, false, QStringLiteral("P"),
                                   false) &&
           UtilizaAgendaOnline();
}

// Needs both the project and the branch's recall parameter. An error in either query is logged and
// answered with false, so callers see no exception from a failed read.
bool TAplicacao::UtilizaGarantiaRemessaPertencenteTerceiro() {
    try {
        return ProjetoAtivo_GerProjeto(QStringLiteral("P639"), QStringLiteral("ProjetoGarRecallAtivo"), false,
                                       false, QStringLiteral("P"), false) &&
               ParOfi_UtilizaGarRecall();
    } catch (const std::exception& e) {
        qWarning().noquote() << "UtilizaGarantiaRemessaPertencenteTerceiro:" << QString::fromUtf8(e.what());
        return false;
    }
}

// Loads the branch's four price policies and settles which one is in force. The values are reset
// first, so a branch without a parameter row ends with zero policies and no policy chosen.
void TAplicacao::VerificaPolitica() {
    Usa_Politica_Preco = false;
    Politica_Unica = dmConexao->ExecutaSQLString(
        QStringLiteral("Select POLITICA_VENDAPC  from GER_USUARIO where USUARIO = ") + Num(Usuario));

    auto parametro =
        Consulta(QStringLiteral(
                     "select PCT_POLITICA_1, PCT_POLITICA_2, PCT_POLITICA_3, PCT_POLITICA_4, DES_POLITICA_1, "
                     "DES_POLITICA_2, DES_POLITICA_3, DES_POLITICA_4, PCT_POLITICA1_GAR, PCT_POLITICA2_GAR, "
                     "PCT_POLITICA3_GAR, PCT_POLITICA4_GAR from PEC_PARAMETRO where EMPRESA = ") +
                 Num(Empresa) + QStringLiteral(" and REVENDA = ") + Num(Revenda));
    double* politicas[] = {&Politica_1, &Politica_2, &Politica_3, &Politica_4};
    QString* descricoes[] = {&Des_Politica_1, &Des_Politica_2, &Des_Politica_3, &Des_Politica_4};
    for (int i = 0; i < 4; ++i) {
        *politicas[i] = 0;
        descricoes[i]->clear();
    }
    if (!parametro->IsEmpty()) {
        auto percentual = [&parametro](const QString& campo) {
            const TField& field = parametro->FieldByName(campo);
            return field.IsNull() ? 0.0 : field.AsFloat();
        };
        for (int i = 0; i < 4; ++i) {
            const QString n = Num(i + 1);
            *politicas[i] = percentual(QStringLiteral("PCT_POLITICA_") + n);
            *descricoes[i] = parametro->FieldByName(QStringLiteral("DES_POLITICA_") + n).AsString();
            const double garantia = percentual(QStringLiteral("PCT_POLITICA") + n + QStringLiteral("_GAR"));
            // Tested while the values are still percentages and whatever their sign, so a negative
            // policy also switches policies on. A warranty percentage alone is enough, although
            // its value is not kept.
            if (std::abs(*politicas[i]) > 0.00001 || std::abs(garantia) > 0.00001) {
                Usa_Politica_Preco = true;
            }
        }
        // From here on the members hold fractions: 12.5 percent becomes 0.125.
        for (double* politica : politicas) {
            *politica /= 100;
        }
    }
    // A policy chosen earlier survives a reload only if policies are in use and it lies between 1
    // and 4.
    if (!Usa_Politica_Preco || Politica_Atual < 1 || Politica_Atual > 4) {
        Politica_Atual = 0;
    }
    // Now compares fractions and accepts only positive ones, so a branch whose policies are all
    // negative or zero does not trigger the user's fixed policy below.
    bool algumaPolitica = false;
    for (const double* politica : politicas) {
        algumaPolitica = algumaPolitica || *politica > 0.00001;
    }
    // A policy fixed for the user overrides the current choice. It comes after the reset above,
    // which would otherwise be free to undo it.
    if (!Trim(Politica_Unica).isEmpty() && algumaPolitica) {
        Politica_Atual = StrToIntDef(Trim(Politica_Unica), 0);
        Usa_Politica_Preco = true;
    }
}

// Any value other than "N" counts as yes. A null is turned into "N" by the query, and a missing
// row gives false.
bool TAplicacao::VerificaFordSEIS() {
    const QString sql = AdaptaSQLBanco(
        QStringLiteral(
            "select coalesce(UTILIZA_FORDSEIS, 'N') AS \"UTILIZA_FORDSEIS\" from FOR_PARAMETRO where "
            "EMPRESA = ") +
            Num(Empresa) + QStringLiteral("  and REVENDA = ") + Num(Revenda),
        BancoDados, Revenda, false);
    return NoDataSetCompartilhado(*dmConexao->cdsAux, sql, [](TClientDataSet& aux) {
        return !aux.IsEmpty() && aux.Fields(0).AsString() != QLatin1String("N");
    });
}

TMarca TAplicacao::Get_Marca() const {
    return MarcaDoCodigo(Marca());
}

// tmNone and ttmNone act as wildcards: asking for tmFiat with ttmNone tests the brand alone, and
// both together are true for every session.
bool TAplicacao::Get_Marca(TMarca AMarca, TTipoMarca ATipoMarca) const {
    return (AMarca == tmNone || AMarca == Get_Marca()) &&
           (ATipoMarca == ttmNone || ATipoMarca == Get_TipoMarca());
}

TTipoMarca TAplicacao::Get_TipoMarca() const {
    return TipoMarcaDoCodigo(TipoMarca);
}

// There is no wildcard here: ttmNone matches only a session whose type code is blank or unlisted.
bool TAplicacao::Get_TipoMarca(TTipoMarca ATipoMarca) const {
    return Get_TipoMarca() == ATipoMarca;
}

bool TAplicacao::IsHyundai() const {
    return MarcaHyundai.contains(Marca(), Qt::CaseInsensitive);
}

// FEND has its own tables, and any other brand gets the MAS ones, so callers must first know that
// the brand belongs to this group. The parameter table is common to all.
QString TAplicacao::TabelaAGCO(TTipoTabela ATipoTabela) const {
    const bool fendt = Marca() == QLatin1String("FEND");
    switch (ATipoTabela) {
        case tttTabelaDIn:
            return fendt ? QStringLiteral("FEN_D_IN") : QStringLiteral("MAS_D_IN");
        case tttTabelaParametro:
            return QStringLiteral("AGC_PARAMETRO");
        case tttTabelaXML:
            return fendt ? QStringLiteral("FEN_XML") : QStringLiteral("MAS_XML");
    }
    return QString();
}

namespace {

// The embedded engine's SYSDATE is this process's clock to the whole second: a query would only hand
// it back as text to be read again.
TDateTime RelogioEmbutido() {
    int ano = 0, mes = 0, dia = 0, hora = 0, minuto = 0, segundo = 0, milissegundo = 0;
    DecodeDateTime(Now(), ano, mes, dia, hora, minuto, segundo, milissegundo);
    // Milliseconds are dropped, not rounded: 10:20:30.750 gives 10:20:30.
    return EncodeDateTime(ano, mes, dia, hora, minuto, segundo, 0);
}

// The server's clock as it answers, without the branch's hours.
TDateTime RelogioDoBanco(const QString& BancoDados) {
    if (DialetoOracle(BancoDados) && dmConexao->SQLConnection->Embedded()) {
        return RelogioEmbutido();
    }
    if (DialetoOracle(BancoDados) || BancoDados == QLatin1String("SQLSERVER")) {
        const QString sql =
            DialetoOracle(BancoDados)
                ? QStringLiteral("select TO_CHAR(SYSDATE, 'DD/MM/YYYY HH24:MI:SS') from DUAL")
                : QStringLiteral(
                      "SELECT convert(varchar, CURRENT_TIMESTAMP, 103) + ' ' + convert(varchar, "
                      "CURRENT_TIMESTAMP, 108) Campo1 from GER_DBVERSAO where VERSAO is not null");
        // One text of one row, read from the connection itself: no dataset is opened for it.
        const auto cursor = dmConexao->SQLConnection->OpenCursor(sql);
        return LeDataHoraTexto(cursor->Next() ? cursor->Value(0).toString() : QString());
    }
    return NoDataSetCompartilhado(
        *dmConexao->cdsConsulta,
        QStringLiteral("SELECT CURRENT_TIMESTAMP Campo1 from GER_DBVERSAO where VERSAO is not null"),
        [](TClientDataSet& consulta) { return consulta.Fields(0).AsDateTime(); });
}

}  // namespace

// Gives the server's moment, optionally shifted by the branch's hours and optionally moved onto
// the processing date. The server read is handed to TRelogioDaNota::Momento as a function.
TDateTime TAplicacao::DataHora(bool DataBanco, bool FusoHorario) {
    TDateTime agora = TRelogioDaNota::Momento([this] { return RelogioDoBanco(BancoDados); });
    if (FusoHorario) {
        agora += QtdHorasDifServidor / HorasPorDia;
    }
    if (!DataBanco) {
        // Joins the processing day to the server's time of day. As the shift was added first, it
        // changes the hour but never the day: 23:30 plus 1 hour becomes 00:30 of the processing
        // date.
        agora = Int(DataProcessamento) + Frac(agora);
    }
    return agora;
}

// Drops the last six characters, the branch number and check digits, so 12345678000190 gives
// 12345678. The count holds only for a CNPJ without punctuation.
QString TAplicacao::BuscaCnpjBase(const QString& PCNPJ) const {
    const QString cnpj = Trim(PCNPJ);
    return Copy(cnpj, 1, Length(cnpj) - 6);
}

// Creates the session branch's folder and returns its path without the root, so a caller that
// opens files must put DirArquivosWeb in front. Company 2, branch 1 gives a folder named "2.1"
// under DirArquivosWebPadrao.
QString TAplicacao::VerificaDiretorioWeb() {
    // A branch without a web folder keeps the documents relative to the working folder, never at the root.
    const QString raiz = DirArquivosWeb.isEmpty() || DirArquivosWeb.endsWith(QLatin1Char('/')) ||
                                 DirArquivosWeb.endsWith(QLatin1Char('\\'))
                             ? DirArquivosWeb
                             : DirArquivosWeb + QLatin1Char('/');
    const QString relativo =
        DirArquivosWebPadrao + Num(Empresa) + QLatin1Char('.') + Num(Revenda) + QLatin1Char('/');
    QDir().mkpath(raiz + relativo);
    return relativo;
}

// Takes one snapshot and uses it for both the text and PctMemoriaUsada, so the two agree. Where
// the memory figures can't be read, the report shows zeros.
void TAplicacao::AtualizaMemoriaUsada(bool /*compheap*/) {
    const TStatusMemoria status = LeStatusMemoria();
    StrMensagem =
        QStringList{
            QStringLiteral("Current memory load: ") + Num(status.Carga) + QStringLiteral("%"),
            QStringLiteral("Total physical memory: ") + Bytes(status.TotalFisica),
            QStringLiteral("Total available physical memory: ") + Bytes(status.DisponivelFisica),
            QStringLiteral("Total paging file size: ") + Bytes(status.TotalPaginacao),
            QStringLiteral("Total available paging file memory: ") + Bytes(status.DisponivelPaginacao),
            QStringLiteral("Total virtual memory: ") + Bytes(status.TotalVirtual),
            QStringLiteral("Total available virtual memory: ") + Bytes(status.DisponivelVirtual),
        }
            .join(QLatin1Char('\n'));
    // A log name set beforehand is kept; the default beside the executable is filled in only once.
    if (NomeArquivoLog.isEmpty()) {
        NomeArquivoLog = ConfigAplicacao::ArquivoNaPasta(PastaExecutavel, QStringLiteral("logmemo.txt"));
    }
    PctMemoriaUsada = status.Carga;
}
