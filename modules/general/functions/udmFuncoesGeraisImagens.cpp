// Viewers, folders and environment helpers of the general-functions module: customer and invoice
// images, the vehicle and proposal attachment folders, links in a browser, the stored DANFE files,
// Oracle's client language, and two date and mileage helpers.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cmath>
#include <filesystem>

#include "core/utils/QORUtilsArquivos.h"
#include "core/messages/QORUtilsMensagens.h"
#include "core/utils/QORUtilsNumeros.h"
#include "core/context/uAplicacao.h"
#include "core/connection/udmConexao.h"
#include "modules/general/registers/uAbreNoSistema.h"
#include "modules/general/functions/udmFuncoesGerais.h"
#include "modules/general/functions/udmFuncoesGeraisServer.h"
#include "platform/datetime/DateTime.h"
#include "platform/sql/SQLDataSet.h"
#include "platform/text/NumberText.h"
#include "platform/text/TextUtils.h"

namespace {

// Builds file and folder names from database parameters and opens what it finds through
// AbreNoSistema. The image and invoice methods first load the folder, separator and extensions
// into members, then BuscaCliente sets the 14-digit document in Cliente, and only then is a name
// put together; that order matters because the members are shared and survive between calls. Name
// parts are tested with ParteSegura before a file or folder is touched. The remaining methods
// stand apart: they adjust the Oracle language variable, work out periods and mileage, and query
// invoice data.
const QString kParametrosIncorretos = QStringLiteral("Parâmetros de visualização de imagens incorretos.");

// A name part that stays inside its folder: no separator and no parent step.
bool ParteSegura(const QString& parte) {
    // Two points in a row are refused anywhere in the part, so "a..b" fails as well as "..". An
    // empty part passes, and callers that need a value must test for it themselves.
    return !parte.contains(QLatin1Char('/')) && !parte.contains(QLatin1Char('\\')) && !parte.contains(QStringLiteral(".."));
}

// Expects a folder that is not empty: an empty text would come back as "/", the root of the file
// system. AbrePasta rules that out beforehand.
QString ComBarra(const QString& pasta) {
    return pasta.endsWith(QLatin1Char('/')) || pasta.endsWith(QLatin1Char('\\')) ? pasta : pasta + QLatin1Char('/');
}

// "jpg, pdf" gives "jpg" and "pdf". Empty entries are kept, so a trailing comma adds an empty
// extension and a search for a name ending in a point.
QStringList Extensoes(const QString& terminacao) {
    QStringList extensoes;
    for (const QString& extensao : terminacao.split(QLatin1Char(','))) {
        extensoes.append(extensao.trimmed());
    }
    return extensoes;
}

// The column name goes into the statement as it is, so pass only fixed names from the code, never
// text typed by a user.
QString ParametroRevenda(const QString& coluna) {
    return dmConexao->ExecutaSQLString(QStringLiteral("SELECT ") + coluna + QStringLiteral(" FROM GER_REVENDA WHERE EMPRESA = ") +
                                       QString::number(Aplicacao->Empresa) + QStringLiteral(" AND REVENDA = ") +
                                       QString::number(Aplicacao->Revenda));
}

}  // namespace

// The members are replaced only when the branch has a row; otherwise the test below runs on what
// an earlier call left in them. All four values are required. File names are appended directly to
// the folders, so the stored paths must end with their separator.
bool TdmFuncoesGerais::CarregaParametrosImagem() {
    std::unique_ptr<TClientDataSet> revenda;
    if (dmConexao->RetornaDataset(revenda,
                                  QStringLiteral("SELECT DIR_IMAGEM_CLIENTE, DIR_IMAGEM_NOTA_FISCAL, SEPARADOR_IMAGEM, "
                                                 "TERMINACAO_IMAGEM FROM GER_REVENDA WHERE EMPRESA = ") +
                                      QString::number(Aplicacao->Empresa) + QStringLiteral(" AND REVENDA = ") +
                                      QString::number(Aplicacao->Revenda)) &&
        !revenda->IsEmpty()) {
        dir_imagem_cliente = revenda->Fields(0).AsString();
        dir_imagem_nota_fiscal = revenda->Fields(1).AsString();
        separador = revenda->Fields(2).AsString();
        terminacao = revenda->Fields(3).AsString();
    }
    if (dir_imagem_cliente.isEmpty() || dir_imagem_nota_fiscal.isEmpty() || separador.isEmpty() ||
        terminacao.isEmpty()) {
        ExibeMensagem(kParametrosIncorretos, mtInformation, {mbOK});
        return false;
    }
    return true;
}

// Unlike CarregaParametrosImagem, it clears the old values first and insists only on the folder.
// An empty separator is accepted, and the parts of the DANFE name then run together.
bool TdmFuncoesGerais::LeParametrosNotaFiscal() {
    dir_imagem_nota_fiscal.clear();
    separador.clear();
    dir_imagem_nota_fiscal = ParametroRevenda(QStringLiteral("DIR_IMAGEM_NOTA_FISCAL"));
    separador = ParametroRevenda(QStringLiteral("SEPARADOR_IMAGEM"));
    if (dir_imagem_nota_fiscal.isEmpty()) {
        ExibeMensagem(kParametrosIncorretos, mtInformation, {mbOK});
        return false;
    }
    return true;
}

// The customer's CPF or CNPJ in 14 digits; a customer without a row keeps the former one.
void TdmFuncoesGerais::BuscaCliente(int PCliente) {
    std::unique_ptr<TClientDataSet> documento;
    // The left joins and COALESCE turn the missing document into 0, so the sum is the one the
    // customer has. This relies on a customer having a row in only one of the two tables.
    if (dmConexao->RetornaDataset(documento,
                                  QStringLiteral("SELECT COALESCE(PF.CPF,0) + COALESCE(CAST(PJ.CGC AS NUMERIC(14)),0) "
                                                 "CNPJ_CPF FROM FAT_CLIENTE FC LEFT JOIN FAT_PESSOA_FISICA PF ON "
                                                 "(PF.CLIENTE = FC.CLIENTE) LEFT JOIN FAT_PESSOA_JURIDICA PJ ON "
                                                 "(PJ.CLIENTE = FC.CLIENTE) WHERE FC.CLIENTE = ") +
                                      QString::number(PCliente)) &&
        !documento->IsEmpty()) {
        // The mask fills with zeros on the left: CPF 12345678901 becomes "00012345678901". A
        // double holds whole numbers of 14 digits exactly, so no digit is lost on the way.
        Cliente = FormatFloat(QStringLiteral("00000000000000"), documento->Fields(0).AsFloat());
    }
}

// Opens a file for each configured extension that exists, so one call may open several. True also
// comes back when the parameters are incomplete, because the user has already seen that message;
// false means that no file was found.
bool TdmFuncoesGerais::VisualizaImagemCliente(int PCliente, int PSequencia) {
    if (!CarregaParametrosImagem()) {
        return true;
    }
    BuscaCliente(PCliente);
    bool abriu = false;
    for (const QString& extensao : Extensoes(terminacao)) {
        const QString arquivo = dir_imagem_cliente + Cliente + separador + QString::number(PSequencia) +
                                QLatin1Char('.') + extensao;
        if (ParteSegura(extensao) && QFile::exists(arquivo)) {
            AbreNoSistema(arquivo);
            abriu = true;
        }
    }
    return abriu;
}

// Shared by both attachment folders. The root must be configured and already exist; only the last
// level is ever created, and only after the user agrees. A name refused by ParteSegura ends the
// call without a message.
void TdmFuncoesGerais::AbrePasta(const QString& raiz, const QString& mensagemSemRaiz, const QString& nome) {
    if (raiz.isEmpty()) {
        ExibeMensagem(mensagemSemRaiz, mtInformation, {mbOK});
        return;
    }
    if (!QDir(raiz).exists()) {
        ExibeMensagem(QStringLiteral("Diretório [%1] não existe.").arg(raiz), mtInformation, {mbOK});
        return;
    }
    // Must stay ahead of the path being built, since mkpath would otherwise create folders outside
    // the root.
    if (!ParteSegura(nome)) {
        return;
    }
    const QString pasta = ComBarra(raiz) + nome;
    if (!QDir(pasta).exists()) {
        if (ExibeMensagem(QStringLiteral("Pasta de anexos [%1] não existe. Deseja criar?").arg(pasta), mtConfirmation,
                          {mbYes, mbNo}) != mrYes) {
            return;
        }
        QDir().mkpath(pasta);
    }
    AbreNoSistema(pasta);
}

void TdmFuncoesGerais::AbrePastaAnexos(int pfEmpresa, int pfRevenda, const QString& pfChassi) {
    // A blank chassis would leave only the root in the path, and the folder holding the
    // attachments of all vehicles would open.
    if (pfChassi.trimmed().isEmpty()) {
        return;
    }
    const QString raiz = dmConexao->ExecutaSQLString(
                             QStringLiteral("SELECT DIR_PASTA_ANEXOS FROM VEI_PARAMETRO WHERE EMPRESA = ") +
                             QString::number(pfEmpresa) + QStringLiteral(" AND REVENDA = ") + QString::number(pfRevenda))
                             .trimmed();
    AbrePasta(raiz, QStringLiteral("Diretório da pasta de anexos não informada nos parâmetros de veículos."), pfChassi);
}

void TdmFuncoesGerais::AbrePastaDocVinculados(int PEmpresa, int PRevenda, const QString& PProposta) {
    const QString raiz = dmConexao->ExecutaSQLString(
                             QStringLiteral("SELECT DIR_PASTA_DOC_VINCULADO FROM VEI_PARAMETRO WHERE EMPRESA = ") +
                             QString::number(PEmpresa) + QStringLiteral(" AND REVENDA = ") + QString::number(PRevenda))
                             .trimmed();
    // The folder name joins the three keys: company 1, branch 2 and proposal 345 give "1-2-345".
    AbrePasta(raiz,
              QStringLiteral("Diretório da Pasta de Documentos Vinculados não informada nos Parâmetros do Veículo."),
              QStringLiteral("%1-%2-%3").arg(PEmpresa).arg(PRevenda).arg(PProposta));
}

bool TdmFuncoesGerais::VisualizaLink(const QString& PNavegador, const QString& PLink) {
    // The link is a single element of the argument list, so spaces in it do not split it. Only a
    // return of 0 counts as success.
    return ExecutaEAguarda(PNavegador, {PLink}) == 0;
}

// The environment stands where the Oracle client's registry keys stood on the desktop.
void TdmFuncoesGerais::VerificaNLSLang() {
    // A variable that is not set is left alone; only an existing value is corrected.
    if (Aplicacao->BancoDados != QStringLiteral("ORACLE") || !qEnvironmentVariableIsSet("NLS_LANG")) {
        return;
    }
    const QString valor = qEnvironmentVariable("NLS_LANG");
    // The comparison covers the 16 characters of language and territory. The character set after
    // them is not judged, so any is accepted.
    if (valor.left(16).toUpper() == QStringLiteral("AMERICAN_AMERICA")) {
        return;
    }
    const QString maiusculo = valor.toUpper();
    const int ponto = maiusculo.indexOf(QLatin1Char('.'));
    ExibeMensagem(QStringLiteral("O Registro do Windows %1 não está com NLS_LANG configurado corretamente.\n"
                                 "Correto : AMERICAN_AMERICA.\"Código Padrão\"\n"
                                 "Como está : %2.\"Código Padrão\"\n"
                                 "O Registro será acertado automaticamente!")
                      .arg(QStringLiteral("NLS_LANG"), ponto < 0 ? maiusculo : maiusculo.left(ponto)),
                  mtWarning, {mbOK});
    // Keeps the character set and replaces what stands before it: "BRAZILIAN
    // PORTUGUESE_BRAZIL.WE8MSWIN1252" becomes "AMERICAN_AMERICA.WE8MSWIN1252". A value without a
    // point is taken whole as the character set. The change reaches this process and programs it
    // starts later, not the system settings.
    qputenv("NLS_LANG", (QStringLiteral("AMERICAN_AMERICA.") + (ponto < 0 ? maiusculo : maiusculo.mid(ponto + 1))).toUtf8());
}

QString TdmFuncoesGerais::RetornaCodigoMD5() {
    QString codigo = dmConexao->ExecutaSQLString(
        QStringLiteral("SELECT CODIGO_MD5 FROM GER_DADOS_PAF_ECF WHERE UF = ") + QuotedStr(Aplicacao->UFRevenda));
    // A state without a code of its own falls back on the row for SP.
    if (codigo.isEmpty()) {
        codigo = dmConexao->ExecutaSQLString(QStringLiteral("SELECT CODIGO_MD5 FROM GER_DADOS_PAF_ECF WHERE UF = 'SP'"));
    }
    return codigo;
}

// With BAlteraPeriodicidade the unit and quantity are derived from the two dates; without it the
// caller's texts are used as they come. The end date is then recalculated from the whole quantity,
// so it can differ from PDtaExclusao: 45 days give 1.5 months, cut to "1" and "M", and the end
// falls one month after the start.
void TdmFuncoesGerais::CalculaTempo(TDateTime PDtaInclusao, TDateTime PDtaExclusao, bool BAlteraPeriodicidade,
                                    QString& SPeriodicidade, QString& SQtdPeriodicidade, TDateTime& PDtaExclusaoAlt) {
    if (BAlteraPeriodicidade) {
        const double dias = PDtaExclusao - PDtaInclusao;
        double quantidade = dias;
        if (dias <= 1) {
            SPeriodicidade = QStringLiteral("H");
            // Hours are rounded before the text is cut, so 2.9999 hours caused by the binary
            // fraction of a date count as 3 and not 2.
            quantidade = std::round(dias * 24);
        } else if (dias > 30) {
            SPeriodicidade = QStringLiteral("M");
            quantidade = dias / 30;
        } else {
            SPeriodicidade = QStringLiteral("D");
        }
        // The integer part, as the number's text up to its decimal comma.
        const QString texto = FloatToStr(quantidade);
        SQtdPeriodicidade = texto.section(QLatin1Char(','), 0, 0);
        // Exactly one day, or slightly less, rounds to 24 hours and is rewritten as 1 day: 0.99
        // day is 23.76 hours, hence 24.
        if (SPeriodicidade == QStringLiteral("H") && SQtdPeriodicidade == QStringLiteral("24")) {
            SPeriodicidade = QStringLiteral("D");
            SQtdPeriodicidade = QStringLiteral("1");
        }
    }
    // Parsed only inside a branch with a known unit. With any other unit the text is not read and
    // PDtaExclusaoAlt keeps the caller's value.
    const auto quantidade = [&] { return StrToInt(SQtdPeriodicidade); };
    if (SPeriodicidade == QStringLiteral("H")) {
        // Dates count in days, so hours go through minutes: 3 hours are 180 / 1440 = 0.125 day.
        PDtaExclusaoAlt = PDtaInclusao + quantidade() * 60.0 / (24 * 60);
    } else if (SPeriodicidade == QStringLiteral("D")) {
        PDtaExclusaoAlt = PDtaInclusao + quantidade();
    } else if (SPeriodicidade == QStringLiteral("M")) {
        PDtaExclusaoAlt = IncMonth(PDtaInclusao, quantidade());
    }
}

int TdmFuncoesGerais::CalculaKmMedia(TDateTime DtaVenda, int KmAtual) {
    // The reference day is the processing date of the application, not the computer's clock.
    return CalculaMediaKmMensal(KmAtual, Aplicacao->DataProcessamento, DtaVenda);
}

// The new file is copied beside the old one and only then takes its name: a failed copy keeps it.
bool TdmFuncoesGerais::GravaArquivoDanfe(const QString& PArquivoOrigem, int PCliente, const QString& Pnota,
                                         const QString& PSerie) {
    if (!LeParametrosNotaFiscal()) {
        return false;
    }
    BuscaCliente(PCliente);
    const QString extensao = QFileInfo(PArquivoOrigem).suffix();
    // The name stays in sPbNomeArquivo without the folder, the form VisualizaArquivoDanfe takes.
    // It is set before the checks, so it changes even when the method returns false; rely on it
    // only after true.
    sPbNomeArquivo = Cliente + separador + Pnota + separador + PSerie + separador + QStringLiteral("Danfe") +
                     (extensao.isEmpty() ? QString() : QLatin1Char('.') + extensao);
    if (!ParteSegura(Pnota) || !ParteSegura(PSerie) || !ParteSegura(separador) ||
        !QFileInfo(PArquivoOrigem).isFile()) {
        return false;
    }
    const QString destino = dir_imagem_nota_fiscal + sPbNomeArquivo;
    const QString copia = destino + QStringLiteral(".copia");
    // QFile::copy refuses to overwrite, so a copy left by an interrupted run would block every
    // later attempt.
    QFile::remove(copia);
    if (!QFile::copy(PArquivoOrigem, copia)) {
        QFile::remove(copia);
        return false;
    }
    std::error_code erro;
    // Replaces an existing destination, which QFile::rename would refuse to do. Copy and
    // destination share a folder, so no data moves between file systems, and the error_code form
    // reports a failure without throwing.
    std::filesystem::rename(copia.toStdString(), destino.toStdString(), erro);
    if (erro) {
        QFile::remove(copia);
        return false;
    }
    return true;
}

bool TdmFuncoesGerais::VisualizaArquivoDanfe(const QString& PNomeArquivo) {
    // An empty name means there is nothing to show and counts as success; a name whose file is
    // missing returns false.
    if (PNomeArquivo.isEmpty()) {
        return true;
    }
    if (!LeParametrosNotaFiscal()) {
        return false;
    }
    const QString arquivo = dir_imagem_nota_fiscal + PNomeArquivo;
    if (!ParteSegura(PNomeArquivo) || !QFile::exists(arquivo)) {
        return false;
    }
    AbreNoSistema(arquivo);
    return true;
}

// Follows the same steps and return values as VisualizaImagemCliente, but in the invoice folder
// and with number and series in the name. These come from the caller as text, so they are checked
// before the search.
bool TdmFuncoesGerais::VisualizaNota(int PCliente, const QString& Pnota, const QString& PSerie) {
    if (!CarregaParametrosImagem()) {
        return true;
    }
    BuscaCliente(PCliente);
    if (!ParteSegura(Pnota) || !ParteSegura(PSerie)) {
        return false;
    }
    bool abriu = false;
    for (const QString& extensao : Extensoes(terminacao)) {
        const QString arquivo = dir_imagem_nota_fiscal + Cliente + separador + Pnota + separador + PSerie +
                                QLatin1Char('.') + extensao;
        if (ParteSegura(extensao) && QFile::exists(arquivo)) {
            AbreNoSistema(arquivo);
            abriu = true;
        }
    }
    return abriu;
}

// Looks for an entry invoice of the operation, with STATUS other than C, whose situation is
// something other than A. No such row means true.
bool TdmFuncoesGerais::NotasOrigemValidadasSefaz(int pfEmpresa, int pfRevenda, int pfOperacao) {
    try {
        TSQLDataSet consulta;
        consulta.SetSQLConnection(dmConexao->SQLConnection);
        consulta.SetCommandText(QStringLiteral("select distinct coalesce(NFE_SITUACAO,'N')  from FAT_MOVIMENTO_CAPA "
                                               "where EMPRESA  = ") +
                                QString::number(pfEmpresa) + QStringLiteral("   and REVENDA = ") +
                                QString::number(pfRevenda) + QStringLiteral("   and OPERACAO = ") +
                                QString::number(pfOperacao) +
                                QStringLiteral("   and STATUS <> 'C'   and TIPO_NF = 'E'   and NFE_SITUACAO <> 'A'"));
        consulta.Open();
        const bool vazia = consulta.IsEmpty() || consulta.Fields(0).AsString().isEmpty();
        consulta.Close();
        return vazia;
    } catch (const std::exception& erro) {
        qWarning().noquote() << "Notas de origem não verificadas:" << erro.what();
        // A query that fails counts as not validated, so a database error never lets the operation
        // pass as verified.
        return false;
    }
}

void TdmFuncoesGerais::CriaImprimeDanfe(int pEmpresa, int pRevenda, const QString& pChaveNFe,
                                        TTipoIntegracaoNFe& pTipoIntegracaoNFe, QString& pLogotipo,
                                        QString& pMarcaDagua, bool PUtiliza4DecimaisPecas) {
    // Starts at a value that neither branch below accepts, so pTipoIntegracaoNFe keeps what the
    // caller put in it unless the server method answers 0 or 1.
    int tipo = -1;
    dmFuncoesGeraisServer->CriaImprimeDanfe(pEmpresa, pRevenda, pChaveNFe, tipo, pLogotipo, pMarcaDagua,
                                            PUtiliza4DecimaisPecas);
    if (tipo == 0) {
        pTipoIntegracaoNFe = tiQuelta;
    } else if (tipo == 1) {
        pTipoIntegracaoNFe = tiKelbVorn;
    }
}
