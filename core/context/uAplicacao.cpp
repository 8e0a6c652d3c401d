/*
 * Creates the session context with its defaults and fills it from text files at start-up. The file
 * quelta.ini, or a dialog when it is absent, gives the server folder; conexao.dat in that folder
 * then gives the connection settings, one bracketed key per line. One of those keys names the
 * update folder, where senhabd.dat and memoria.txt may replace the database password and the
 * memory limit. Each step needs the path settled by the one before, so the order of the reads
 * matters. Errors go to logeis.txt in a hidden run and to a message box otherwise.
 */
#include "core/context/uAplicacao.h"

#include <QCoreApplication>
#include <QDialog>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QIcon>
#include <QLibraryInfo>
#include <QLocale>
#include <QLineEdit>
#include <QStringDecoder>
#include <QTranslator>
#include <algorithm>

#include "core/context/LocalServidor.h"
#include "core/utils/QORUtils.h"
#include "core/utils/QORUtilsArquivos.h"
#include "core/messages/QORUtilsMensagens.h"
#include "core/context/uTextosBiblioteca.h"
#include "platform/text/TextUtils.h"
#include "platform/ui/DialogService.h"

TAplicacao* Aplicacao = nullptr;

namespace {

struct TDefinicaoSegredo {
    TSegredoPadrao segredo;
    const char* variavel;
    const char* padrao;
};

// The only place the built-in secrets are written; each may be replaced from the environment.
const TDefinicaoSegredo kSegredos[] = {
    {TSegredoPadrao::SenhaInicialBanco, "QUELTA_SENHA_INICIAL_BANCO", "trofanilquo"},
    {TSegredoPadrao::SenhaFirebirdPadrao, "QUELTA_SENHA_FIREBIRD_PADRAO", "qibrantol"},
    {TSegredoPadrao::SenhaFirebirdAlternativa, "QUELTA_SENHA_FIREBIRD_ALTERNATIVA", "zembir"},
};

// The search result is dereferenced without a test for the end of the table, so every value of
// TSegredoPadrao needs its row in kSegredos.
const TDefinicaoSegredo& DefinicaoSegredo(TSegredoPadrao segredo) {
    return *std::find_if(std::begin(kSegredos), std::end(kSegredos),
                         [segredo](const TDefinicaoSegredo& d) { return d.segredo == segredo; });
}

const QString kErroAbrirArquivo = QStringLiteral("[Erro 2001] Não foi possível abrir o arquivo [%1].");

// Text after the first "=" of the line (the whole line when it has none), cut to the width.
QString ValorDaLinha(const QString& linha, int largura) {
    // Pos counts from 1 and gives 0 when nothing is found. In "[IDIOMA]=2" the "=" is at 9, so the
    // copy starts at 10 and yields "2"; without "=" it starts at 1.
    return Copy(linha, Pos(QStringLiteral("="), linha) + 1, largura);
}

// The key may stand anywhere in the line, not just at its start.
bool ContemChave(const QString& linha, const char* chave) {
    return Pos(QString::fromLatin1(chave), linha) > 0;
}

// A path is never cut to its field: a cut one names a file or folder that does not exist, and the
// start-up would fail far from the cause.
QString CaminhoDaLinha(const QString& linha, const char* chave, int largura) {
    const QString caminho = Copy(linha, Pos(QStringLiteral("="), linha) + 1);
    // A path of exactly the field's width still passes: with a width of 100, the 101st character
    // raises the exception.
    if (caminho.length() > largura) {
        throw Exception(QStringLiteral("O caminho de %1 no arquivo conexao.dat tem %2 caracteres; o campo "
                                       "guarda até %3. Use uma pasta de caminho mais curto.")
                            .arg(QString::fromLatin1(chave))
                            .arg(caminho.length())
                            .arg(largura));
    }
    return caminho;
}

}  // namespace

QString VariavelSegredo(TSegredoPadrao segredo) {
    return QString::fromLatin1(DefinicaoSegredo(segredo).variavel);
}

QString ValorSegredo(TSegredoPadrao segredo) {
    const auto& definicao = DefinicaoSegredo(segredo);
    // A variable that is set but empty counts as set, so it replaces the built-in value with an
    // empty text.
    if (qEnvironmentVariableIsSet(definicao.variavel)) {
        return qEnvironmentVariable(definicao.variavel);
    }
    return QString::fromLatin1(definicao.padrao);
}

namespace ConfigAplicacao {

QStringList LeLinhas(const QString& arquivo) {
    // A folder in the file's place opens on some systems and only fails at the read.
    QFile file(arquivo);
    if (QFileInfo(arquivo).isDir() || !file.open(QIODevice::ReadOnly)) {
        throw Exception(kErroAbrirArquivo.arg(arquivo));
    }
    const QByteArray bytes = file.readAll();
    // readAll has no failure result of its own and just returns the bytes it got, so a broken read
    // shows only in the file's error state.
    if (file.error() != QFileDevice::NoError) {
        throw Exception(kErroAbrirArquivo.arg(arquivo));
    }
    // Files written on the workstations may be in the old single-byte code page.
    QStringDecoder utf8(QStringDecoder::Utf8);
    QString texto = utf8.decode(bytes);
    // The decoder knows of bad bytes only after decoding. For example "çã" in the single-byte page
    // is E7 E3, which is not valid UTF-8, so the whole text is decoded again from the raw bytes.
    if (utf8.hasError()) {
        texto = QString::fromLatin1(bytes);
    }
    texto.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    QStringList linhas = texto.split(QLatin1Char('\n'));
    // A final line break leaves one empty piece after the split, which is not a line. Only that
    // one is dropped, so blank lines before it remain. An empty file gives an empty list, which is
    // why callers take the first line with value(0).
    if (!linhas.isEmpty() && linhas.last().isEmpty()) {
        linhas.removeLast();
    }
    return linhas;
}

QString ArquivoNaPasta(const QString& pasta, const QString& nome) {
    // A folder typed the Windows way ends with a backslash: it is a separator here too.
    if (pasta.endsWith(QLatin1Char('\\')) || pasta.endsWith(QLatin1Char('/'))) {
        // Only the last character is replaced: "D:\dados\" with "conexao.dat" gives
        // "D:\dados/conexao.dat".
        return pasta.chopped(1) + QLatin1Char('/') + nome;
    }
    return pasta + QLatin1Char('/') + nome;
}

int LeLimiteMemoria(const QString& valor) {
    int limite = 0;
    // "60" gives 60, while "9" and "abc" both give 85.
    if (!TryStrToInt(valor, limite) || limite < 10) {
        return 85;
    }
    return limite;
}

}  // namespace ConfigAplicacao

TAplicacao::~TAplicacao() {
    // The global may already point to another context, which must survive the end of this one.
    if (Aplicacao == this) {
        Aplicacao = nullptr;
    }
}

TAplicacao::TAplicacao(QObject* owner) : QObject(owner) {
    // Has to come first, because the log path below is built from it. Qt knows this folder only
    // once the application object exists.
    PastaExecutavel = QCoreApplication::applicationDirPath();
    // Dialogs of a run without a user land in the same log as the context's own messages.
    Dialogs().SetHeadlessLogFile(
        ConfigAplicacao::ArquivoNaPasta(PastaExecutavel, QStringLiteral("logeis.txt")));
    DataProcessamento = Date();

    fPosicaoForm = 30;
    PctMaxMemoriaUsada = 85;
    Idioma = 1;

    RevendaMontadora = QStringLiteral("N");
    Redirecionador = QStringLiteral("N");
    UsuarioOracle = QStringLiteral("QOR");
    // The same value that a [TEMPO_LOCK] line without a valid number gives.
    TempoLock = -1;
    DirArquivosWebPadrao = QStringLiteral("DocumentosWeb/");
    CaixaUsuarioRevenda = -1;
    ImpressoraUsuarioRomaneio = -1;
    VersaoOracle = 12;
    VersaoBD = QStringLiteral("5.17");
    ReleaseBD = QStringLiteral("0");
    VersaoEIS = QStringLiteral("7.0");

    for (const qint64 tag : {10000, 19000, 980000, 982000, 983000, 984000, 990000, 999000}) {
        LstMenuSempreVisivel.Add(tag);
    }
    LstMenuSempreVisivel.Sort();
    // Stays in force until LeArquivoSenha deciphers a password file.
    SenhadoBanco = ValorSegredo(TSegredoPadrao::SenhaInicialBanco);

    PodeAtualizarIcone = true;
    MarcaCherry = QStringLiteral("CHE,CH,CHER,CAOA").split(QLatin1Char(','));
    MarcaHyundai = QStringLiteral("HYU,HYUN,HYD,HMB").split(QLatin1Char(','));
    TraduzFiltros();
    RelerParametros_GERProjeto();
}

void TAplicacao::TraduzFiltros() {
    static bool traduzido = false;
    // The flag belongs to the process, not to the object. Without an application object the method
    // leaves before setting it, so a later context can still do the work.
    if (traduzido || !QCoreApplication::instance()) {
        return;
    }
    traduzido = true;
    auto tradutor = std::make_unique<QTranslator>();
    // Qt tries the most specific name first, such as qtbase_pt_BR, and then shorter ones such as
    // qtbase_pt.
    if (tradutor->load(QLocale(QLocale::Portuguese, QLocale::Brazil), QStringLiteral("qtbase"), QStringLiteral("_"),
                       QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        // installTranslator does not take ownership. The application becomes the parent and frees
        // the translator, so the smart pointer must let go of it; on the failure branch the smart
        // pointer frees it instead.
        tradutor->setParent(QCoreApplication::instance());
        QCoreApplication::installTranslator(tradutor.release());
    } else {
        qWarning("Portuguese texts of the window library not found; its dialogs stay in English.");
    }
    using namespace TextosBiblioteca;
    for (const char* grupo : {kFiltro, kConstrutorFiltro, kGrade}) {
        TTextosBiblioteca::Substitui(grupo);
    }
    TraduzRecursos();
    // Must run before the refresh of the date editors, which hands these words to editors that
    // already exist.
    TTextosBiblioteca::Substitui(kDatas);
    // Date editors made before take the new words.
    TTextosBiblioteca::AtualizaFormatosData();
    TTextosBiblioteca::Substitui(kMenuEdicao);
}

void TAplicacao::TraduzRecursos() {
    using namespace TextosBiblioteca;
    for (const char* grupo : {kComandosRelatorio, kComposicaoRelatorio, kOpcoesRelatorio, kCores, kPadroes,
                              kImpressao, kVisualizacao, kPagina, kMeses, kImpressaoGrade, kVerdadeiroFalso,
                              kGrafico}) {
        TTextosBiblioteca::Substitui(grupo);
    }
}

void TAplicacao::SetMarca(const QString& value) {
    // SetQueltaVW reads fMarca, so the brand must be stored before the call. TipoMarca is read
    // here too and must be set beforehand: "VW" turns the edition on only with type "A", while
    // "AUDI" does so with any type.
    fMarca = value;
    SetQueltaVW((value == QLatin1String("VW") && TipoMarca == QLatin1String("A")) ||
                value == QLatin1String("AUDI"));
}

void TAplicacao::SetQueltaVW(bool value) {
    // For the AUDI brand the flag cannot be turned off: passing false still stores true.
    fQueltaVW = value || fMarca == QLatin1String("AUDI");
    // The flag is stored in any case; only the choice of icon depends on this parameter.
    if (!MostrarParametrosVW) {
        return;
    }
    // Tested before fQueltaVW, which is also true for AUDI and would otherwise select the VW icon.
    if (fMarca == QLatin1String("AUDI")) {
        IconeAplicacao = QStringLiteral("IconWAudi");
    } else if (fQueltaVW) {
        IconeAplicacao = QStringLiteral("IconVW");
    } else {
        IconeAplicacao = QStringLiteral("IconWQuelta");
    }
    // The edition icons are resources of the program; a build without them keeps its icon.
    const QString recurso = QStringLiteral(":/") + IconeAplicacao;
    // A window icon needs a GUI application, so a console run skips this step. IconeAplicacao
    // keeps the chosen name even when the icon is not applied.
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()) && QFile::exists(recurso)) {
        QGuiApplication::setWindowIcon(QIcon(recurso));
    }
}

void TAplicacao::ReportaErro(const QString& texto) {
    if (OcultoEIS) {
        GravaLogArquivo(ConfigAplicacao::ArquivoNaPasta(PastaExecutavel, QStringLiteral("logeis.txt")),
                        texto);
    } else {
        ExibeMensagemAplicacao(texto, mtError, {mbOK});
    }
}

void TAplicacao::ReportaMensagem(const QString& texto, bool exibe, bool web, QString& pMensagem,
                                 TMsgDlgType tipo) {
    // Leaves pMensagem untouched, so the caller keeps whatever text it held before.
    if (!exibe) {
        return;
    }
    // The hidden run is tested before web mode: when both hold, the text goes to the log and
    // pMensagem is not filled.
    if (OcultoEIS) {
        GravaLogArquivo(ConfigAplicacao::ArquivoNaPasta(PastaExecutavel, QStringLiteral("logeis.txt")),
                        texto);
    } else if (web) {
        pMensagem = texto;
    } else {
        ExibeMensagemAplicacao(texto, tipo, {mbOK});
    }
}

bool TAplicacao::PerguntaSimNao(const QString& texto, TMsgDlgType tipo) {
    // Without a person at the screen the question goes to the log with the answer taken: No.
    if (OcultoEIS || Dialogs().Mode() == TDialogMode::Headless) {
        GravaLogArquivo(ConfigAplicacao::ArquivoNaPasta(PastaExecutavel, QStringLiteral("logeis.txt")),
                        texto + QStringLiteral(" -> Não"));
        return false;
    }
    // Any result other than mrYes counts as No.
    return ExibeMensagemAplicacao(texto, tipo, {mbYes, mbNo}) == mrYes;
}

bool TAplicacao::AbriArqIni() {
    const QString arquivo = ConfigAplicacao::ArquivoNaPasta(PastaExecutavel, QStringLiteral("quelta.ini"));
    if (QFileInfo::exists(arquivo)) {
        const QStringList linhas = ConfigAplicacao::LeLinhas(arquivo);
        // Only the first line matters. An empty file gives an empty folder here and still returns
        // true.
        LocalServidor = linhas.value(0);
        return true;
    }
    // Without a user at the screen nobody could answer the dialog: the missing file ends the start-up.
    if (OcultoEIS || Dialogs().Mode() == TDialogMode::Headless) {
        ReportaErro(kErroAbrirArquivo.arg(arquivo));
        return false;
    }
    TfrmLocalServidor dialogo;
    if (dialogo.exec() != QDialog::Accepted) {
        ReportaErro(kErroAbrirArquivo.arg(arquivo));
        return false;
    }
    // The dialog accepts only a folder in which conexao.dat was found. The object outlives exec(),
    // so its field can still be read.
    LocalServidor = dialogo.edtLocalServidor->text();
    QFile file(arquivo);
    // Saving the folder spares the next start the dialog. The text is written as UTF-8 with a line
    // break, the form that LeLinhas reads back as a single line.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        file.write((LocalServidor + QLatin1Char('\n')).toUtf8()) < 0) {
        throw Exception(QStringLiteral("Não foi possível gravar o arquivo [%1].").arg(arquivo));
    }
    return true;
}

bool TAplicacao::AbriArqDat() {
    const QString arquivo = ConfigAplicacao::ArquivoNaPasta(LocalServidor, QStringLiteral("conexao.dat"));
    bool resultado = false;
    if (QFileInfo::exists(arquivo)) {
        // The reset must come before the loop: LeLinhaConexao fills DataBase and Espelhado only
        // while they are empty, so a second read would otherwise keep the old paths. The Firebird
        // flag stays true unless a line says NAO.
        UsuarioPadraoFirebird = true;
        Porta.clear();
        DataBase.clear();
        Espelhado.clear();
        for (const QString& linha : ConfigAplicacao::LeLinhas(arquivo)) {
            LeLinhaConexao(linha);
        }
        if (Porta.isEmpty()) {
            Porta = QStringLiteral("211");
        }
        resultado = true;
    } else {
        ReportaErro(kErroAbrirArquivo.arg(arquivo));
    }
    // Both reads need DirAtualizacao, which the loop above fills, and do nothing while it is
    // empty. They come last so that their values replace those set earlier, such as a [MEMORIA]
    // limit from conexao.dat.
    LeArquivoSenha();
    LeArquivoMemoria();
    return resultado;
}

void TAplicacao::LeArquivoSenha() {
    if (DirAtualizacao.isEmpty()) {
        return;
    }
    const QString arquivo = ConfigAplicacao::ArquivoNaPasta(DirAtualizacao, QStringLiteral("senhabd.dat"));
    if (!QFileInfo::exists(arquivo)) {
        return;
    }
    const QString senha = ConfigAplicacao::LeLinhas(arquivo).value(0);
    // The cipher's key lies in the server folder, beside the connection file. A file carried over
    // from another installation, or a lost key, stops the start-up with both files named.
    DefineDiretorioChave(LocalServidor);
    // DeCript needs the key folder set just above. When it throws, the assignment does not take
    // place, and the error is raised again as an Exception that names the password file as well.
    try {
        SenhadoBanco = DeCript(senha);
    } catch (const ECifraInvalida& erro) {
        throw Exception(
            QStringLiteral("Não foi possível decifrar a senha do banco de dados do arquivo [%1]. %2")
                .arg(arquivo, erro.Message()));
    }
}

void TAplicacao::LeArquivoMemoria() {
    if (DirAtualizacao.isEmpty()) {
        return;
    }
    const QString arquivo = ConfigAplicacao::ArquivoNaPasta(DirAtualizacao, QStringLiteral("memoria.txt"));
    if (!QFileInfo::exists(arquivo)) {
        return;
    }
    const QString linha = ConfigAplicacao::LeLinhas(arquivo).value(0);
    // Only the first line is looked at, and without the mark the current limit stays. With it,
    // "[MEMORIA]=70" sets 70, but "[MEMORIA]=5" sets 85 rather than keeping a limit read from
    // conexao.dat.
    if (ContemChave(linha, "[MEMORIA]")) {
        PctMaxMemoriaUsada = ConfigAplicacao::LeLimiteMemoria(ValorDaLinha(linha, 100));
    }
}

// The tests are independent, not a chain, so each line is checked against every key and unknown
// lines have no effect. Keys guarded by an isEmpty test keep their first value; for the others a
// later line replaces an earlier one.
void TAplicacao::LeLinhaConexao(const QString& linha) {
    // Only a line whose very first characters are "//" is a comment; with a blank in front it is
    // still read as a setting.
    if (linha.startsWith(QLatin1String("//"))) {
        return;
    }
    auto valor = [&linha](int largura) { return ValorDaLinha(linha, largura); };
    auto caminho = [&linha](const char* chave, int largura) { return CaminhoDaLinha(linha, chave, largura); };

    if (ContemChave(linha, "[BANCODADOS]")) {
        BancoDados = valor(20);
    }
    // The first [DATABASE] line wins here, while the test for "[DATABASE]=" further down collects
    // them all: lines with A and then B leave DataBase as A and lstServers as A, B.
    if (ContemChave(linha, "[DATABASE]") && DataBase.isEmpty()) {
        DataBase = caminho("[DATABASE]", 100);
    }
    if (ContemChave(linha, "[ESPELHADO]") && Espelhado.isEmpty()) {
        Espelhado = caminho("[ESPELHADO]", 100);
    }
    if (ContemChave(linha, "[DESENVOLVIMENTO]") && Desenvolvimento.isEmpty()) {
        Desenvolvimento = caminho("[DESENVOLVIMENTO]", 100);
    }
    if (ContemChave(linha, "[URL_AZURE]") && URLAzure.isEmpty()) {
        URLAzure = valor(150);
    }
    if (ContemChave(linha, "[AutenticaVornDMS]") && URLAzure.isEmpty()) {
        AutenticaVornDMS = valor(150) == QLatin1String("True");
    }
    if (ContemChave(linha, "[URL_API_VORN]") && URLAzure.isEmpty()) {
        URL_API_VORN = valor(150);
    }
    // This needs the "=" right after the bracket: "[DATABASE] =A" may fill DataBase but adds
    // nothing to the list.
    if (ContemChave(linha, "[DATABASE]=")) {
        lstServers.append(valor(150));
    }
    if (ContemChave(linha, "[REDIRECIONADOR]")) {
        Redirecionador = valor(100);
    }
    if (ContemChave(linha, "[USUARIO_ORACLE]")) {
        UsuarioOracle = valor(100);
    }
    if (ContemChave(linha, "[TEMPO_LOCK]")) {
        TempoLock = StrToIntDef(valor(100), -1);
    }
    if (ContemChave(linha, "[LOGINPADRAO]")) {
        LoginPadrao = valor(100);
    }
    if (ContemChave(linha, "[SENHAPADRAO]")) {
        SenhaPadrao = valor(100);
    }
    // The closing bracket is part of the key, so a [DIRATUALIZACAOSCRIPT] line does not match
    // here.
    if (ContemChave(linha, "[DIRATUALIZACAO]")) {
        DirAtualizacao = caminho("[DIRATUALIZACAO]", 100);
    }
    if (ContemChave(linha, "[DIRATUALIZACAOSCRIPT]")) {
        DirAtualizacaoScript = caminho("[DIRATUALIZACAOSCRIPT]", 100);
    }
    if (ContemChave(linha, "[EDITOR]")) {
        EditorPadrao = valor(100);
    }
    if (ContemChave(linha, "[USUARIOPADRAOFIREBIRD]")) {
        // Only the first three characters count: "nao usar" is cut to "nao" and turns the flag
        // off. Anything else leaves it on, including "sim" and "não" with its accent.
        UsuarioPadraoFirebird = UpperCase(Trim(valor(3))) != QLatin1String("NAO");
    }
    if (ContemChave(linha, "[MODULO_DANFE]")) {
        ModuloDanfe = valor(100);
    }
    if (ContemChave(linha, "[MEMORIA]")) {
        PctMaxMemoriaUsada = ConfigAplicacao::LeLimiteMemoria(valor(100));
    }
    if (ContemChave(linha, "[IDIOMA]")) {
        // A value that is not a number keeps the default language.
        Idioma = StrToIntDef(Trim(valor(100)), 1);
    }
    if (ContemChave(linha, "[NAVEGADOR]")) {
        NavegadorPadrao = valor(100);
    }
    if (ContemChave(linha, "[MONITORSQL]")) {
        // Only a capital "S", with or without blanks around it, turns this on; "Sim" turns it off.
        // The next key follows the same rule.
        MonitorSQLNaAbertura = Trim(valor(100)) == QLatin1String("S");
    }
    if (ContemChave(linha, "[ABRIR_MENUSWEB_NODESKTOP]")) {
        AbrirMenusWebNoDesktop = Trim(valor(100)) == QLatin1String("S");
    }
}
