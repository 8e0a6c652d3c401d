/*
 * Builds and sends the logged-in branch's automatic e-mails: scheduled reports, rental receipts,
 * payment notices and HTML tables of titles or storage invoices. Each sender loads an account from
 * GER_REVENDA through LeConta, fills a TMailMessage and hands it to Envia, which turns a refused
 * send into an exception. What then happens depends on the sender: a message to the return user, a
 * text in Retorno, a false answer or silence. The two Prepara functions walk a data packet whose
 * rows must be grouped by customer or seller, because each run of equal codes becomes one mail.
 * Titles are marked as sent only after their mail has gone out.
 */
#include "modules/general/email/udmFuncoesGeraisServerEmail.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QRegularExpression>
#include <array>
#include <map>

#include "core/net/EmailVornObject.h"
#include "core/utils/QORUtils.h"
#include "core/sql/QORUtilsSQLClausulas.h"
#include "core/context/uAplicacao.h"
#include "core/connection/udmConexao.h"
#include "modules/general/nfe/uConsultaNfe.h"
#include "modules/general/session/udmGeralServer.h"
#include "platform/data/ClientDataSet.h"
#include "platform/text/NumberText.h"
#include "platform/text/TextUtils.h"

namespace EmailServer {

namespace {

const QString kAssuntoAviso = QStringLiteral("Erro ao enviar e-mail de geração autom.");
// Two decimals are always written and thousands are grouped, so 1234.5 takes the form 1,234.50 and
// zero the form 0.00; which characters separate the groups is up to FormatFloat.
const QString kFormatoValor = QStringLiteral("###,###,###,##0.00");

TParams RevendaLogada() {
    return ParametrosNfe({{QStringLiteral("EMPRESA"), Aplicacao->Empresa}, {QStringLiteral("REVENDA"), Aplicacao->Revenda}});
}

// Reads the row by position, not by name, so the caller must pass eleven columns in this order:
// user, password, server, port, SSL, TLS, Office 365, timeout, sender address, trade name and
// return user. The names go into the SQL as plain text, since columns cannot be bound as
// parameters. Without a branch row the account comes back with its default values and nothing is
// raised.
TContaEmail LeConta(const QStringList& colunas) {
    auto cursor = CursorNfe(
        QStringLiteral("select %1 from GER_REVENDA where EMPRESA = :EMPRESA and REVENDA = :REVENDA").arg(colunas.join(", ")),
        RevendaLogada());
    TContaEmail conta;
    if (!cursor->Next())
        return conta;
    // Null reads as empty text, so a null port becomes 0 and a null flag becomes false.
    auto texto = [&](int i) { return cursor->Value(i).isNull() ? QString() : cursor->Value(i).toString().trimmed(); };
    conta.Usuario = texto(0);
    conta.Senha = texto(1).isEmpty() ? QString() : DeCript(texto(1));
    conta.Servidor = texto(2);
    conta.Porta = texto(3).toInt();
    conta.Ssl = texto(4) == QLatin1String("S");
    conta.Tls = texto(5) == QLatin1String("S");
    conta.Office365 = texto(6) == QLatin1String("S");
    // A READTIMEOUT of 30 gives 30, while null, zero, a negative number or text that is no number
    // gives 10.
    conta.TimeOut = texto(7).toInt() > 0 ? texto(7).toInt() : 10;
    conta.Remetente = texto(8);
    conta.NomeFantasia = texto(9);
    // A value of -1 means there is nobody to tell; AvisaErroEnvioEmail stops on any negative
    // number.
    conta.UsuarioRetorno = cursor->Value(10).isNull() ? -1 : cursor->Value(10).toInt();
    return conta;
}

// Splits at semicolons and drops pieces that are blank once trimmed, so "a; b; ;" gives "a" and
// "b". An empty text gives an empty list, and no error is raised here for it.
QStringList Enderecos(const QString& lista) {
    QStringList enderecos;
    for (const QString& e : lista.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        if (!e.trimmed().isEmpty())
            enderecos << e.trimmed();
    }
    return enderecos;
}

// The send's own result: an SMTP failure raises here with its reason.
void Envia(const TContaEmail& conta, const TMailMessage& mensagem) {
    TEmailVornObject email;
    // The Office 365 call takes neither the SSL nor the TLS flag; these two count only on the
    // plain SMTP route.
    const bool enviado = conta.Office365 ? email.Enviar365(conta.Servidor, conta.Usuario, conta.Senha, conta.Porta,
                                                           mensagem, conta.TimeOut)
                                         : email.Enviar(conta.Servidor, conta.Usuario, conta.Senha, conta.Porta,
                                                        conta.Ssl, mensagem, conta.TimeOut, conta.Tls);
    if (!enviado)
        throw Exception(email.MensagemErro);
}

// Runs inside the senders' catch blocks, so an Exception raised while writing the message is
// swallowed here; otherwise it would escape from a sender that had just dealt with its own
// failure. Nothing is written when the account has no return user or dmGeralServer is not set.
void AvisaErroEnvioEmail(const TContaEmail& conta, const QString& texto) {
    if (conta.UsuarioRetorno < 0 || !dmGeralServer)
        return;
    try {
        // Apostrophes are removed from a copy, so the caller's text stays whole while the stored
        // message lacks them.
        dmGeralServer->GravaMensagem(0, conta.UsuarioRetorno, kAssuntoAviso, QString(texto).remove(QLatin1Char('\'')));
    } catch (const Exception&) {
    }
}

QString Detalhes(const QString& inicio, const QString& erro, const QString& mais = QStringLiteral("maiores")) {
    // The placeholder is filled before the error is appended, so a "%1" inside the error text
    // stays as it is. The default wording reads "seguem maiores detalhes"; passing "mais" gives
    // "seguem mais detalhes".
    return inicio + QStringLiteral("\nAbaixo seguem %1 detalhes sobre o ocorrido:\n").arg(mais) + erro;
}

// The plain-text mail of the general account: its agenda address sends and takes the replies.
TMailMessage MensagemAgenda(const TContaEmail& conta, const QString& assunto, const QString& corpo) {
    TMailMessage mensagem;
    mensagem.FromAddress = conta.Remetente;
    mensagem.FromName = conta.Remetente;
    mensagem.ReplyTo = conta.Remetente;
    mensagem.Subject = assunto;
    mensagem.ContentType = QStringLiteral("text/plain; charset=\"utf-8\"");
    mensagem.Body = corpo;
    // Recipients are still empty here, and the caller must fill them before handing the message to
    // Envia.
    return mensagem;
}

// The column name becomes part of the SQL text, so pass only names fixed in the code, as the
// callers here do.
QString ColunaRevenda(const QString& coluna) {
    return ValorNfe(QStringLiteral("select %1 from GER_REVENDA where EMPRESA = :EMPRESA and REVENDA = :REVENDA").arg(coluna),
                    RevendaLogada());
}

// The message of the automatic run's schedule; its menu and process must be numbers.
QString CorpoAgendamento() {
    // Both numbers are converted before the query runs, so a bad one raises and the sender's catch
    // reports it instead of sending the mail.
    return ValorNfe(QStringLiteral("select CORPO_MENSAGEM from GER_AGENDAMENTO where MENU = :MENU and CONTADOR = :CONTADOR"),
                    ParametrosNfe({{QStringLiteral("MENU"), StrToInt(Aplicacao->MenuLoginAutomatico)},
                                   {QStringLiteral("CONTADOR"), StrToInt(Aplicacao->ProcessoLoginAutomatico)}}));
}

// The file name without its folder, whichever separator the path uses.
QString NomeSemPasta(const QString& caminho) {
    // A missing separator is found at -1, so with neither present the cut starts at 0 and the
    // whole text is kept. In "C:\rel\a.pdf" the last one is at 6, and the cut from 7 gives
    // "a.pdf".
    return caminho.mid(std::max(caminho.lastIndexOf(QLatin1Char('/')), caminho.lastIndexOf(QLatin1Char('\\'))) + 1);
}

// The carrier's name of the branch's invoice; empty when the invoice has none or is not found.
QString TransportadorDaNota(const QString& numero, const QString& serie) {
    qint64 nota = 0;
    // A number that does not parse returns empty without a query, so the receipt shows the
    // customer alone.
    if (!TryStrToInt64(numero.trimmed(), nota))
        return QString();
    // The join leaves out an invoice without a carrier. The order by settles which row comes first
    // when several invoices share the number and series.
    return ValorNfe(QStringLiteral("select CLI.NOME from FAT_MOVIMENTO_CAPA CAP, FAT_CLIENTE CLI where CAP.EMPRESA = "
                                   ":EMPRESA and CAP.REVENDA = :REVENDA and CAP.NUMERO_NOTA_FISCAL = :NUMERO and "
                                   "CAP.SERIE_NOTA_FISCAL = :SERIE and CLI.CLIENTE = CAP.TRANSPORTADOR order by "
                                   "CAP.TIPO_TRANSACAO, CAP.CONTADOR"),
                    ParametrosNfe({{QStringLiteral("EMPRESA"), Aplicacao->Empresa},
                                   {QStringLiteral("REVENDA"), Aplicacao->Revenda},
                                   {QStringLiteral("NUMERO"), nota},
                                   {QStringLiteral("SERIE"), serie.trimmed()}}))
        .trimmed();
}

// The rental template filled in one pass, so a value never takes the place of another mark. The
// customer is followed by " / " and the carrier only when the invoice has one.
QString TextoLocacao(const QString& modelo, const QString& numero, const QString& emissao, const QString& cliente,
                     const QString& transportador) {
    static const QRegularExpression kMarca(
        QStringLiteral("<@#>|<@\\$>|@NUMERO_NOTA@|@DATA_EMISSAO@|@NOME_CLIENTE@|@NOME_TRANSPORTADOR@"),
        QRegularExpression::CaseInsensitiveOption);
    QString texto;
    qsizetype inicio = 0;
    for (auto it = kMarca.globalMatch(modelo); it.hasNext();) {
        // Copies the text between the previous mark and this one, then the value. With "NF
        // @NUMERO_NOTA@!" and number 12, the mark starts at 3, "NF " and "12" are added, inicio
        // moves to 16, and the "!" is added after the loop.
        const QRegularExpressionMatch marca = it.next();
        texto += modelo.mid(inicio, marca.capturedStart() - inicio);
        // The pattern ignores case but the comparisons below do not, hence the capitals. The last
        // else stands for @NOME_TRANSPORTADOR@, the one alternative left, so a new mark in the
        // pattern needs its own branch before it.
        const QString nome = marca.captured().toUpper();
        if (nome == QLatin1String("<@#>"))
            texto += QLatin1Char('\n');
        else if (nome == QLatin1String("<@$>"))
            texto += QLatin1Char('\r');
        else if (nome == QLatin1String("@NUMERO_NOTA@"))
            texto += numero;
        else if (nome == QLatin1String("@DATA_EMISSAO@"))
            texto += emissao;
        else if (nome == QLatin1String("@NOME_CLIENTE@"))
            texto += transportador.isEmpty() ? cliente : cliente + QStringLiteral(" / ") + transportador;
        else
            texto += transportador;
        inicio = marca.capturedEnd();
    }
    // Adds what follows the last mark; a template without marks skips the loop and comes back
    // whole from here.
    return texto + modelo.mid(inicio);
}

// The HTML mail: the branch's address as sender, the user's as display name.
TMailMessage MensagemHtml(const TContaEmail& conta, const QString& assunto, const QString& conteudo,
                          const QString& emailUsuario, const QString& destinatarios) {
    TMailMessage mensagem;
    mensagem.FromAddress = conta.Remetente;
    mensagem.FromName = emailUsuario;
    // Answers go to the user, not to the branch address that sends the mail.
    mensagem.ReplyTo = emailUsuario;
    mensagem.Recipients = Enderecos(destinatarios);
    mensagem.Subject = assunto;
    mensagem.ContentType = QStringLiteral("text/html;charset=\"utf-8\"");
    mensagem.Body = CorpoHtml(conteudo);
    return mensagem;
}

// The places are width, alignment and content. Both users fill them in a single arg call, which
// replaces all three in one pass, so a "%1" inside the content is not filled again. Content enters
// as it is, and escaping is the caller's job.
const QString kCelula = QStringLiteral(
    "<td width=%1 style=\"border-color: #000000; border-style: solid; padding: 1px\" align=%2>%3</td>");

// For data: the text is escaped, so a "<" in a customer's name shows as a character and does not
// break the table.
QString Celula(const QString& texto, const QString& alinhamento = QStringLiteral("center")) {
    return kCelula.arg(QStringLiteral("115"), alinhamento, texto.toHtmlEscaped());
}

// For fixed titles: they are not escaped, because callers write accented letters as HTML entities,
// which escaping would show as raw codes.
QString Cabecalho(const QString& titulo, int largura) {
    return kCelula.arg(QString::number(largura), QStringLiteral("center"),
                       QStringLiteral("<span class=rvts1>") + titulo + QStringLiteral("</span>"));
}

// Opens the header row along with the table, so the caller must add the header cells and end that
// row before the first data row.
const QString kAbreTabela = QStringLiteral(
    "<div><table border=1 cellpadding=1 cellspacing=2 style=\"border-color: #000000; border-style: solid; "
    "border-spacing: 2px\"><tr valign=top>");
const QString kFechaTabela = QStringLiteral("</table></div>");

QString Valor(double valor) {
    return FormatFloat(kFormatoValor, valor);
}

// The name is escaped here because callers paste the result straight into the HTML text.
QString Negrito(const QString& nome) {
    return QStringLiteral("<span class=rvts1><b>") + nome.toHtmlEscaped() + QStringLiteral("</span></b>");
}

// One attachment held in memory. Nome later becomes a file name, so it must be a bare name without
// any folder part.
struct TAnexo {
    QString Nome;
    QByteArray Dados;
};

// Writes each attachment into a private folder that goes with the send, whatever its outcome.
bool EnviaComAnexos(const TContaEmail& conta, TMailMessage mensagem, const std::vector<TAnexo>& anexos) {
    // The destructor deletes the folder and its files. Declared ahead of the loop, it outlives the
    // call to Envia, so the attached paths stay valid for the whole send.
    QTemporaryDir pasta;
    if (!pasta.isValid())
        throw Exception(QStringLiteral("Não foi possível criar a pasta dos anexos."));
    for (const TAnexo& anexo : anexos) {
        // The name must stay inside the private folder: blank names, separators and ".." raise,
        // and one bad name stops the whole mail. "CR-10-2.pdf" passes, "a..pdf" does not.
        if (anexo.Nome.trimmed().isEmpty() || anexo.Nome.contains(QLatin1Char('/')) ||
            anexo.Nome.contains(QLatin1Char('\\')) || anexo.Nome.contains(QStringLiteral("..")))
            throw Exception(QStringLiteral("Nome de anexo inválido: ") + anexo.Nome);
        QFile arquivo(pasta.filePath(anexo.Nome));
        // A short write counts as a failure, so a cut-off file is not sent.
        if (!arquivo.open(QIODevice::WriteOnly) || arquivo.write(anexo.Dados) != anexo.Dados.size())
            throw Exception(QStringLiteral("Não foi possível gravar o anexo ") + anexo.Nome);
        // Closing flushes the buffered bytes to disk before the path is attached.
        arquivo.close();
        mensagem.AttachFile(arquivo.fileName(), QStringLiteral("application/pdf"));
    }
    Envia(conta, mensagem);
    // True is the only answer this function gives; a failure leaves it as an exception for the
    // caller to catch.
    return true;
}

// Each call opens a separate dataset on its first row. ValidaDadosLinkBoleto can therefore scan
// the whole packet while PreparaCliente stands in the middle of its own.
std::unique_ptr<TClientDataSet> Pacote(const TDataPacket& pacote) {
    auto cds = std::make_unique<TClientDataSet>();
    cds->SetData(pacote);
    cds->First();
    return cds;
}

QString Campo(const TClientDataSet& cds, const char* nome) {
    return cds.FieldByName(QLatin1String(nome)).AsString();
}

// Nome fills the bank column of the titles table, while Endereco and Instrucao are printed below
// the table.
struct TBanco {
    QString Nome, Endereco, Instrucao;
};

// The bank's link texts, when it has any.
bool BancoComLink(int empresa, int revenda, int banco, TBanco& dados) {
    auto cursor = CursorNfe(
        QStringLiteral("select LINKBOLETO_NOMEBANCO, LINKBOLETO_URLBANCO, LINKBOLETO_INSTRUCAO from FIN_BANCO where "
                       "EMPRESA = :EMPRESA and REVENDA = :REVENDA and BANCO = :BANCO"),
        ParametrosNfe({{QStringLiteral("EMPRESA"), empresa},
                                   {QStringLiteral("REVENDA"), revenda},
                                   {QStringLiteral("BANCO"), banco}}));
    if (!cursor->Next())
        return false;
    // The texts are cut at 30, 250 and 595 characters; a null column becomes empty.
    dados = {cursor->Value(0).toString().left(30), cursor->Value(1).toString().left(250),
             cursor->Value(2).toString().left(595)};
    // One filled text is enough. A bank row with all three empty counts as having no link, though
    // dados has been overwritten by then.
    return !dados.Nome.isEmpty() || !dados.Endereco.isEmpty() || !dados.Instrucao.isEmpty();
}

bool LinkDoTitulo(const TClientDataSet& cds, TBanco& dados) {
    // Bank 0 means none and skips the query. Company and branch come from the title's own row, not
    // from the logged-in session.
    const int banco = cds.FieldByName(QStringLiteral("BANCO")).AsInteger();
    return banco != 0 && BancoComLink(cds.FieldByName(QStringLiteral("EMPRESA")).AsInteger(),
                                      cds.FieldByName(QStringLiteral("REVENDA")).AsInteger(), banco, dados);
}

// Tries three sources in order: the customer's addresses flagged for receivable titles, joined by
// semicolons, then the work address, then the home address. A later source is read only when the
// earlier ones are blank. The result may be empty, and PreparaCliente then sends nothing.
QString DestinatariosDoCliente(int cliente) {
    QStringList enderecos;
    auto cursor = CursorNfe(
        QStringLiteral("select E_MAIL from FAT_CLIENTE_EMAIL where CLIENTE = :CLIENTE and "
                       "RECEBE_EMAIL_TITULOS_RECEBER = 'S' order by SEQUENCIA"),
        ParametrosNfe({{QStringLiteral("CLIENTE"), cliente}}));
    while (cursor->Next()) {
        if (!cursor->Value(0).toString().trimmed().isEmpty())
            enderecos << cursor->Value(0).toString().trimmed();
    }
    if (!enderecos.isEmpty())
        return enderecos.join(QLatin1Char(';'));
    const TParams chave = ParametrosNfe({{QStringLiteral("CLIENTE"), cliente}});
    const QString trabalho =
        ValorNfe(QStringLiteral("select E_MAIL_TRABALHO from FAT_CLIENTE where CLIENTE = :CLIENTE"), chave).trimmed();
    return !trabalho.isEmpty()
               ? trabalho
               : ValorNfe(QStringLiteral("select E_MAIL_CASA from FAT_CLIENTE where CLIENTE = :CLIENTE"), chave).trimmed();
}

// Each array holds company, branch, title, instalment and customer, in that order. PreparaCliente
// fills it by position, so the two must change together.
void MarcaTitulos(const std::vector<std::array<qint64, 5>>& titulos) {
    // Taken once, so all titles of one mail carry the same send time. It enters the statement as
    // SQL text written for the database in use, not as a bound parameter.
    const QString agora = DataHoraPSql(Aplicacao->BancoDados, Now());
    for (const auto& t : titulos) {
        // The TIPO condition keeps the update away from a title of another type with the same five
        // keys.
        ExecutaNfe(QStringLiteral("UPDATE FIN_TITULO   SET ENVIADO_EMAIL_AUTOMATICO   = 'S',        "
                                  "DTA_ENVIO_EMAIL_AUTOMATICO = %1  WHERE EMPRESA = :EMPRESA    AND REVENDA = :REVENDA"
                                  "    AND TITULO = :TITULO    AND DUPLICATA = :DUPLICATA    AND CLIENTE = :CLIENTE"
                                  "    AND TIPO = 'CR'")
                       .arg(agora),
                   ParametrosNfe({{QStringLiteral("EMPRESA"), t[0]},
                                  {QStringLiteral("REVENDA"), t[1]},
                                  {QStringLiteral("TITULO"), t[2]},
                                  {QStringLiteral("DUPLICATA"), t[3]},
                                  {QStringLiteral("CLIENTE"), t[4]}}));
    }
}

// The mail of one customer, from the current row while the customer stays the same.
void PreparaCliente(TClientDataSet& cds, const QString& assunto, const QString& modelo, const QString& emailUsuario,
                    bool envUsuario, const TDataPacket& pacote) {
    // Customer and name are read before the loop, which leaves the cursor on the next customer or
    // at the end.
    const int cliente = cds.FieldByName(QStringLiteral("CLIENTE")).AsInteger();
    const QString nome = Campo(cds, "NOME");
    // Decided for the customer as a whole before any row is written, so that all rows have the
    // same columns. A title without a link then gets two empty cells.
    const bool link = ValidaDadosLinkBoleto(pacote, cliente);
    bool saldo = false;
    std::vector<std::array<qint64, 5>> titulos;
    std::vector<TAnexo> anexos;
    std::map<int, TBanco> bancos;
    QString linhas;
    while (!cds.Eof() && cds.FieldByName(QStringLiteral("CLIENTE")).AsInteger() == cliente) {
        const double valor = cds.FieldByName(QStringLiteral("VAL_TITULO")).AsFloat();
        const double aberto = cds.FieldByName(QStringLiteral("SALDO")).AsFloat();
        // Once true it stays true: values 100 and 80 with balances 100 and 50 turn it on at the
        // second title.
        saldo = saldo || aberto != valor;
        QString linha = QStringLiteral("<tr valign=top>") + Celula(Campo(cds, "TITULO")) + Celula(Campo(cds, "DUPLICATA")) +
                        Celula(Campo(cds, "DTA_VENCIMENTO")) + Celula(Valor(valor), QStringLiteral("right"));
        // Whether the balance column is wanted is known only after the last row, so each balance
        // cell is enclosed in two control characters that let it be found and removed later.
        linha += QStringLiteral("\x01") + Celula(Valor(aberto), QStringLiteral("right")) + QStringLiteral("\x02");
        if (link) {
            TBanco banco;
            QString nomeBanco, nossoNumero;
            if (LinkDoTitulo(cds, banco)) {
                nomeBanco = banco.Nome;
                // Number 123 with digit 4 gives "123/4"; without a number the cell stays empty
                // instead of showing a lone slash.
                if (!Campo(cds, "NOSSONUMERO").isEmpty())
                    nossoNumero = Campo(cds, "NOSSONUMERO") + QLatin1Char('/') + Campo(cds, "DV_NOSSO_NUMERO");
                // emplace keeps the first entry for a bank number, so the texts of a bank used by
                // several titles are printed once below the table, in order of bank number.
                bancos.emplace(cds.FieldByName(QStringLiteral("BANCO")).AsInteger(), banco);
            }
            linha += Celula(nomeBanco) + Celula(nossoNumero);
        }
        linhas += linha + QStringLiteral("</tr>");
        // A title without a stored PDF is still listed, just not attached. Title 10, instalment 2
        // is named "CR-10-2.pdf", a name that must pass the check in EnviaComAnexos.
        if (!cds.FieldByName(QStringLiteral("PDF_BOLETO")).IsNull())
            anexos.push_back({QStringLiteral("CR-") + Campo(cds, "TITULO") + QLatin1Char('-') + Campo(cds, "DUPLICATA") +
                                  QStringLiteral(".pdf"),
                              cds.FieldByName(QStringLiteral("PDF_BOLETO")).AsBytes()});
        titulos.push_back({cds.FieldByName(QStringLiteral("EMPRESA")).AsInteger(),
                           cds.FieldByName(QStringLiteral("REVENDA")).AsInteger(),
                           cds.FieldByName(QStringLiteral("TITULO")).AsInteger(),
                           cds.FieldByName(QStringLiteral("DUPLICATA")).AsInteger(), cliente});
        // This step ends both loops, here and in PreparaEmailTitulosReceber, so no path through
        // the body may skip it.
        cds.Next();
    }
    // The balance column only when some title is partly paid.
    static const QRegularExpression kSaldo(QStringLiteral("\x01[^\x02]*\x02"));
    // With a balance to show, only the control characters go and the cells stay. Otherwise the
    // pattern removes each cell along with its pair; it stops at the first closing character, so
    // it cannot run on into the next row.
    linhas = saldo ? linhas.remove(QLatin1Char('\x01')).remove(QLatin1Char('\x02')) : linhas.remove(kSaldo);
    QString cabecalho = kAbreTabela + Cabecalho(QStringLiteral("T&#237;tulo"), 115) + Cabecalho(QStringLiteral("Parcela"), 134) +
                        Cabecalho(QStringLiteral("Data de Vencimento"), 137) + Cabecalho(QStringLiteral("Valor"), 126);
    // The header must follow the rows: four columns, one more for the balance, and two more for
    // the bank.
    if (saldo)
        cabecalho += Cabecalho(QStringLiteral("Saldo"), 126);
    cabecalho += link ? Cabecalho(QStringLiteral("Nome do Banco"), 300) +
                            Cabecalho(QStringLiteral("Nosso N&#250;mero/DV"), 115) + QStringLiteral("</td></tr>")
                      : QStringLiteral("</tr>");
    QString relacao = cabecalho + linhas + kFechaTabela;
    for (const auto& [numero, banco] : bancos)
        relacao += QStringLiteral("<br />") + banco.Endereco + QStringLiteral("<br />") + banco.Instrucao +
                   QStringLiteral("<br />");
    QString texto = modelo;
    // The name goes in first and is already escaped, so it cannot bring in a mark that the next
    // replacement would fill.
    texto.replace(QStringLiteral("<NOME_CLIENTE>"), Negrito(nome), Qt::CaseInsensitive);
    texto.replace(QStringLiteral("<RELACAO_TITULOS>"), relacao, Qt::CaseInsensitive);
    // Without an address the titles stay unmarked. The cursor has already passed this customer's
    // rows, so the caller simply goes on to the next one.
    const QString destinatarios = DestinatariosDoCliente(cliente);
    if (destinatarios.isEmpty())
        return;
    TClientDataSet arquivos;
    // EnviaEmailsTitulosReceber takes its files as a data packet and reads them back by these two
    // field names, so a rename must be made in both places.
    arquivos.FieldDefs.Add(QStringLiteral("PDF_NOME"), ftString, 50);
    arquivos.FieldDefs.Add(QStringLiteral("PDF_BOLETO"), ftBlob);
    arquivos.CreateDataSet();
    for (const TAnexo& anexo : anexos)
        arquivos.AppendRecord({anexo.Nome, anexo.Dados});
    // A false answer leaves the titles unmarked, so the sent flag stands only for mails that went
    // out.
    if (EnviaEmailsTitulosReceber(assunto, texto, emailUsuario, destinatarios, arquivos.Data(), envUsuario))
        MarcaTitulos(titulos);
}

}  // namespace

// The column order is the one LeConta reads by position. Of the two accounts this is the one with
// a return user, which lets its senders report failures by internal message.
TContaEmail ContaGeral() {
    return LeConta({QStringLiteral("USUARIO_EMAIL"), QStringLiteral("SENHA_EMAIL"), QStringLiteral("HOST_EMAIL"),
                    QStringLiteral("PORT_EMAIL"), QStringLiteral("UTILIZA_SSL_EMAIL"), QStringLiteral("REQUER_TLS_EMAIL"),
                    QStringLiteral("UTILIZA_OFFICE_365"), QStringLiteral("READTIMEOUT"), QStringLiteral("EMAIL_AGENDA"),
                    QStringLiteral("NOME_FANTASIA"), QStringLiteral("USUARIO_RETORNO")});
}

// Shares the timeout and trade name with the general account. The literal NULL fills the eleventh
// place, so UsuarioRetorno becomes -1 and no failure message can be addressed.
TContaEmail ContaNfe() {
    return LeConta({QStringLiteral("NFE_USUARIO_EMAIL"), QStringLiteral("NFE_SENHA_EMAIL"),
                    QStringLiteral("NFE_SERVIDOR_EMAIL"), QStringLiteral("NFE_PORTA_EMAIL"),
                    QStringLiteral("NFE_UTILIZA_SSL_EMAIL"), QStringLiteral("NFE_REQUER_TLS_EMAIL"),
                    QStringLiteral("NFE_UTILIZA_OFFICE_365"), QStringLiteral("READTIMEOUT"),
                    QStringLiteral("NFE_EMAIL_ENVIO"), QStringLiteral("NOME_FANTASIA"), QStringLiteral("NULL")});
}

// The content must already be HTML, since it is not escaped here; the tables built above depend on
// that.
QString CorpoHtml(const QString& conteudo) {
    QString texto = conteudo;
    // Must come before the split. A CRLF becomes a break inside its paragraph, while a single CR
    // or LF starts a new one: "a\r\nb\nc" gives one paragraph with a and b, then another with c.
    texto.replace(QStringLiteral("\r\n"), QStringLiteral("<br>"));
    QString corpo = QStringLiteral(
        "<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01 Transitional//EN\"><html><head><title></title>"
        "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\"><style type=\"text/css\"><!-- "
        "body { margin: 5px 5px 5px 5px; background-color: #ffffff; } hr { color: #000000; } "
        "body, table, span.rvts0 { font-size: 10pt; font-family: 'Arial', 'Helvetica', sans-serif; font-style: "
        "normal; font-weight: normal; color: #000000; text-decoration: none; } span.rvts1 { font-weight: bold; } "
        "p, ul, ol { text-align: left; text-indent: 0px; padding: 0px 0px 0px 0px; margin: 0px 0px 0px 0px; } "
        "--></style></head><body>");
    for (const QString& linha : texto.split(QRegularExpression(QStringLiteral("[\r\n]"))))
        corpo += QStringLiteral("<p>") + linha + QStringLiteral("</p><br>");
    return corpo + QStringLiteral("</body></html>");
}

void EnviaEmails(const QString& Anexo, const QString& Padrao) {
    // Declared outside the try block because the catch needs its return user, and loaded first so
    // that later failures can be reported.
    TContaEmail conta;
    try {
        conta = ContaGeral();
        const QString corpo = CorpoAgendamento();
        QString assunto = QStringLiteral("E-mail Automático");
        // With Padrao given, the subject is the bare file name, such as "rel.pdf". Otherwise it is
        // the fixed text, followed by the schedule's message when there is one and the branch's
        // CORPO_NO_ASSUNTO is "S".
        if (!Padrao.isEmpty())
            assunto = NomeSemPasta(Anexo);
        else if (!corpo.isEmpty() && ColunaRevenda(QStringLiteral("CORPO_NO_ASSUNTO")) == QLatin1String("S"))
            assunto += QStringLiteral(" - ") + corpo;
        TMailMessage mensagem = MensagemAgenda(conta, assunto, corpo + QStringLiteral("\r\n"));
        mensagem.Recipients = Enderecos(Aplicacao->AgendDest);
        // A path that does not exist is passed over, and the mail goes out with its text alone.
        if (!Anexo.trimmed().isEmpty() && QFile::exists(Anexo.trimmed()))
            mensagem.AttachFile(Anexo.trimmed());
        Envia(conta, mensagem);
    } catch (const Exception& e) {
        AvisaErroEnvioEmail(conta, Detalhes(QStringLiteral("Ocorreu um erro ao enviar o relatório agendado ") + Anexo,
                                            e.Message()));
    }
}

void EnviaEmailsNFSe(const QStringList& pMensagem) {
    TContaEmail conta;
    try {
        conta = ContaGeral();
        CorpoAgendamento();  // the same schedule row as the report: a menu that is no number fails here too
        TMailMessage mensagem = MensagemAgenda(conta, QStringLiteral("E-mail Automático"),
                                               pMensagem.join(QStringLiteral("\r\n")));
        mensagem.Recipients = Enderecos(Aplicacao->AgendDest);
        Envia(conta, mensagem);
    } catch (const Exception& e) {
        AvisaErroEnvioEmail(conta, Detalhes(QStringLiteral("Ocorreu um erro ao enviar o relatório agendado "), e.Message()));
    }
}

void EnviaEmailsLocacao(const QString& Anexo, int, const QString& DataEmissao, QString& Retorno,
                        const QString& NumeroNota, const QString& SerieNota, const QString& NomeCliente) {
    // Emptied before anything can fail, so an empty Retorno after the call means the receipt was
    // sent.
    Retorno.clear();
    try {
        // Can stay inside the try block, as the catch reports through Retorno and does not need
        // the account.
        const TContaEmail conta = ContaNfe();
        TMailMessage mensagem;
        mensagem.FromAddress = conta.Remetente;
        mensagem.FromName = conta.Remetente;
        mensagem.ReplyTo = conta.Remetente;
        mensagem.Subject = ColunaRevenda(QStringLiteral("NFE_ASSUNTO_EMAIL"));
        mensagem.Recipients = Enderecos(Aplicacao->AgendDest);
        mensagem.ContentType = QStringLiteral("text/plain; charset=\"utf-8\"");
        mensagem.Body = TextoLocacao(ColunaRevenda(QStringLiteral("NFE_MENSAGEM_EMAIL")), NumeroNota, DataEmissao,
                                     NomeCliente, TransportadorDaNota(NumeroNota, SerieNota));
        // Stricter than EnviaEmails: a receipt whose file cannot be read is not sent at all. A
        // blank path still means a mail without attachment.
        if (!Anexo.trimmed().isEmpty() && !mensagem.AttachFile(Anexo.trimmed()))
            throw Exception(QStringLiteral("Não foi possível ler o anexo ") + Anexo.trimmed());
        Envia(conta, mensagem);
    } catch (const Exception& e) {
        Retorno = Detalhes(QStringLiteral("Erro ao enviar e-mail do recibo de locação."), e.Message());
    }
}

void EnviaEmailGenerico(const QString& sPfDestinatario, const QString& sPfAssunto, const QString& sPfCorpo,
                        const QString& sPfAnexo) {
    TContaEmail conta;
    try {
        conta = ContaGeral();
        TMailMessage mensagem = MensagemAgenda(conta, QStringLiteral("E-mail Automático - ") + sPfAssunto, sPfCorpo);
        // The recipients come from the caller, not from the schedule's AgendDest list as in
        // EnviaEmails.
        mensagem.Recipients = Enderecos(sPfDestinatario);
        if (!sPfAnexo.trimmed().isEmpty() && QFile::exists(sPfAnexo.trimmed()))
            mensagem.AttachFile(sPfAnexo.trimmed());
        Envia(conta, mensagem);
    } catch (const Exception& e) {
        AvisaErroEnvioEmail(conta, Detalhes(QStringLiteral("Ocorreu um erro ao enviar o e-mail."), e.Message(),
                                            QStringLiteral("mais")));
    }
}

void EnviaEmailPagar(const QString& PDestinatario, const QString& pempresa, const QString& prevenda,
                     const QString& PNrotitulo, const QString& pnroduplicata, double pvalor, const QString& pdatapagto) {
    QStringList enderecos;
    QString nome;
    // PDestinatario holds a customer code, not an address; text that is no number is looked up as
    // 0. The query stands outside the try block below, so its errors reach the caller.
    auto cursor = CursorNfe(
        QStringLiteral(" select EMA.E_MAIL ,CLI.NOME from FAT_CLIENTE_EMAIL EMA, FAT_CLIENTE CLI where EMA.CLIENTE = "
                       ":CLIENTE and EMA.CLIENTE = CLI.CLIENTE and RECEBE_EMAIL_TITULOS_Pagar = 'S'"),
        ParametrosNfe({{QStringLiteral("CLIENTE"), PDestinatario.trimmed().toLongLong()}}));
    while (cursor->Next()) {
        if (!cursor->Value(0).toString().trimmed().isEmpty())
            enderecos << cursor->Value(0).toString().trimmed();
        nome = cursor->Value(1).toString().trimmed();
    }
    // Without an address flagged for payment notices there is nothing to send, and the account is
    // not even read.
    if (enderecos.isEmpty())
        return;
    const TContaEmail conta = ContaNfe();
    TMailMessage mensagem;
    // The account's login is the sender here, not its Remetente as in the other mails.
    mensagem.FromAddress = conta.Usuario;
    mensagem.FromName = conta.Usuario;
    mensagem.ReplyTo = enderecos.join(QLatin1Char(';'));
    mensagem.Recipients = enderecos;
    mensagem.Subject = QStringLiteral("Pagamento de Título");
    mensagem.Body = QStringLiteral("Prezado Fornecedor ") + nome + QStringLiteral(", \n\rPagamento de seu Título: ") +
                    PNrotitulo + QLatin1Char('/') + pnroduplicata + QStringLiteral("\n\r Pago em ") + pdatapagto +
                    QStringLiteral("\n\r Valor de ") + Valor(pvalor) + QStringLiteral("\n\r Empresa: ") + pempresa +
                    QStringLiteral(", Revenda:") + prevenda + QLatin1Char('.');
    try {
        Envia(conta, mensagem);
    } catch (const Exception&) {
        // The NF-e account has nobody to tell; the supplier's notice is a courtesy.
    }
}

// Answers false for any Exception and drops the reason: unlike EnviaEmailsTitulosReceber, it
// leaves no message for the return user.
bool EnviaEmailsarmazenagem(const QString& pAssunto, const QString& pConteudo, const QString& pEmailUsuario,
                            const QString& pDestinatarios) {
    try {
        const TContaEmail conta = ContaGeral();
        Envia(conta, MensagemHtml(conta, pAssunto, pConteudo, pEmailUsuario, pDestinatarios));
        return true;
    } catch (const Exception&) {
        return false;
    }
}

bool EnviaEmailsTitulosReceber(const QString& pAssunto, const QString& pConteudo, const QString& pEmailUsuario,
                               const QString& pDestinatarios, const TDataPacket& pArquivos, bool pEnvUsuario) {
    TContaEmail conta;
    try {
        conta = ContaGeral();
        TMailMessage mensagem = MensagemHtml(conta, pAssunto, pConteudo, pEmailUsuario, pDestinatarios);
        // The user who sends gets a visible copy only when the caller asks for it.
        if (pEnvUsuario)
            mensagem.CcList = Enderecos(pEmailUsuario);
        std::vector<TAnexo> anexos;
        // The field names are those PreparaCliente writes; an empty packet gives a mail without
        // attachments.
        for (auto cds = Pacote(pArquivos); !cds->Eof(); cds->Next())
            anexos.push_back({Campo(*cds, "PDF_NOME"), cds->FieldByName(QStringLiteral("PDF_BOLETO")).AsBytes()});
        return EnviaComAnexos(conta, mensagem, anexos);
    } catch (const Exception& e) {
        AvisaErroEnvioEmail(conta, Detalhes(QStringLiteral("Ocorreu um erro ao enviar o relatório agendado "), e.Message()));
        return false;
    }
}

// Scans the packet from its first row and stops at the first title of this customer whose bank has
// a link text. It depends neither on the order of the rows nor on where the caller's own cursor
// stands.
bool ValidaDadosLinkBoleto(const TDataPacket& pcdsPvAux, int pCliente) {
    for (auto cds = Pacote(pcdsPvAux); !cds->Eof(); cds->Next()) {
        TBanco banco;
        // The customer is compared first, so rows of other customers cost no bank query.
        if (cds->FieldByName(QStringLiteral("CLIENTE")).AsInteger() == pCliente && LinkDoTitulo(*cds, banco))
            return true;
    }
    return false;
}

void PreparaEmailTitulosReceber(const TDataPacket& pcdsPvAux, bool pEnvUsuario) {
    const TParams revenda = RevendaLogada();
    const QString assunto = ValorNfe(
        QStringLiteral("select EMAIL_TITULOS_ASSUNTO from FIN_PARAMETRO where EMPRESA = :EMPRESA and REVENDA = :REVENDA"),
        revenda);
    const QString modelo = ValorNfe(
        QStringLiteral("select EMAIL_TITULOS_CONTEUDO from FIN_PARAMETRO where EMPRESA = :EMPRESA and REVENDA = :REVENDA"),
        revenda);
    const QString emailUsuario = ValorNfe(QStringLiteral("select EMAIL from GER_USUARIO where USUARIO = :USUARIO"),
                                          ParametrosNfe({{QStringLiteral("USUARIO"), Aplicacao->Usuario}}));
    auto cds = Pacote(pcdsPvAux);
    // PreparaCliente takes at least one row each time, so the loop ends. Rows of one customer must
    // be adjacent: codes 5, 5, 7, 5 give three mails, two of them to customer 5. A failed send
    // returns false and does not stop the loop.
    while (!cds->Eof())
        PreparaCliente(*cds, assunto, modelo, emailUsuario, pEnvUsuario, pcdsPvAux);
}

void PreparaEmailarmazenagem(const TDataPacket& pcdsPvAux) {
    const QString assunto = QStringLiteral(" Verificar prazo de retornos de armazenagem");
    const QString modelo = ValorNfe(QStringLiteral("select EMAIL_ARMAZENAGEM_CONTEUDO from FIN_PARAMETRO where EMPRESA = "
                                                   ":EMPRESA and REVENDA = :REVENDA"),
                                    RevendaLogada());
    auto cds = Pacote(pcdsPvAux);
    while (!cds->Eof()) {
        // Kept from the first row of the run, because the inner loop moves the cursor on to the
        // next seller before the name and code are used.
        const int vendedor = cds->FieldByName(QStringLiteral("CODVENDEDOR")).AsInteger();
        const QString nome = Campo(*cds, "VENDEDOR");
        QString tabela = kAbreTabela + Cabecalho(QStringLiteral("T&#237;nota"), 115) + Cabecalho(QStringLiteral("serie"), 115) +
                         Cabecalho(QStringLiteral("nome"), 115) + Cabecalho(QStringLiteral("Data de Vencimento"), 115) +
                         Cabecalho(QStringLiteral("Valor"), 115) + QStringLiteral("</tr>");
        // Takes all adjacent rows of this seller into one table; the end test comes first so that
        // no field is read past the last row.
        while (!cds->Eof() && cds->FieldByName(QStringLiteral("CODVENDEDOR")).AsInteger() == vendedor) {
            tabela += QStringLiteral("<tr valign=top>") + Celula(Campo(*cds, "NUMERO_NOTA_FISCAL")) +
                      Celula(Campo(*cds, "SERIE_NOTA_FISCAL")) + Celula(Campo(*cds, "NOME_CLIENTE")) +
                      Celula(Campo(*cds, "DTA_DEVOLUCAO")) +
                      Celula(Valor(cds->FieldByName(QStringLiteral("TOT_NOTA_FISCAL")).AsFloat()), QStringLiteral("right")) +
                      QStringLiteral("</tr>");
            cds->Next();
        }
        tabela += kFechaTabela;
        QString texto = modelo;
        // The escaped name goes in before the table, so it cannot add a mark for the second
        // replacement.
        texto.replace(QStringLiteral("<NOME_VENDEDOR>"), Negrito(nome), Qt::CaseInsensitive);
        texto.replace(QStringLiteral("<RELACAO_NOTAS>"), tabela, Qt::CaseInsensitive);
        QStringList enderecos;
        auto cursor = CursorNfe(
            QStringLiteral("select GER.EMAIL E_MAIL from fat_vendedor FAT,  GER_USUARIO  ger where FAT.vendedor = "
                           ":VENDEDOR       and GER.USUARIO = FAT.USUARIO"),
            ParametrosNfe({{QStringLiteral("VENDEDOR"), vendedor}}));
        while (cursor->Next()) {
            if (!cursor->Value(0).toString().trimmed().isEmpty())
                enderecos << cursor->Value(0).toString().trimmed();
        }
        // A seller whose user has no address is passed over without a mail. The same joined list
        // serves as recipients and as the display name and reply address, so answers come back to
        // the seller.
        if (!enderecos.isEmpty())
            EnviaEmailsarmazenagem(assunto, texto, enderecos.join(QLatin1Char(';')), enderecos.join(QLatin1Char(';')));
    }
}

}  // namespace EmailServer
