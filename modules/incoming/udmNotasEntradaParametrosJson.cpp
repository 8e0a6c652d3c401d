// The parameters of a consolidation run as a JSON object in "JSON-Consolidar.txt", so that a caller
// outside the program can replay or inspect the run with the same inputs.

#include <QStringList>
#include <nlohmann/json.hpp>
#include <variant>

#include "core/context/uAplicacao.h"
#include "modules/general/reports/uArquivoAnsi.h"
#include "modules/incoming/udmNotasEntrada.h"
#include "platform/datetime/DateTime.h"
#include "platform/text/Exceptions.h"
#include "platform/text/NumberText.h"

namespace {

using TValorJson = std::variant<int, double, bool, QString>;

// One member per line; texts go through the JSON writer, so quotes and backslashes are escaped.
QString Valor(const TValorJson& valor) {
    // The type held by the variant decides the form of the output. get_if gives null for a type
    // that is not held, so each test falls through to the next, and the final std::get is reached
    // only with a QString.
    if (const int* inteiro = std::get_if<int>(&valor)) {
        return QString::number(*inteiro);
    }
    if (const double* numero = std::get_if<double>(&valor)) {
        // A changed copy of the settings is used so that the rest of the program keeps its own
        // separator. With a decimal comma, 12.5 would come out as 12,5, which a JSON reader takes
        // for two values.
        TFormatSettings ponto = FormatSettings();
        ponto.DecimalSeparator = QLatin1Char('.');
        return FloatToStr(*numero, ponto);
    }
    if (const bool* logico = std::get_if<bool>(&valor)) {
        return *logico ? QStringLiteral("true") : QStringLiteral("false");
    }
    // dump supplies the surrounding quotes as well as the escapes: C:\Notas becomes "C:\\Notas".
    // The writer expects UTF-8, which is what toStdString delivers.
    return QString::fromStdString(nlohmann::json(std::get<QString>(valor).toStdString()).dump());
}

QString Chave(const char* chave) {
    return QString::fromStdString(nlohmann::json(chave).dump());
}

}  // namespace

// Collects the run's inputs from the application context and the module's members, turns each into
// one line of text and writes the lines in a single call. It must run once those members are set,
// because it records the values they hold at that moment.
void TdmNotasEntrada::ConsolidarSalvaJSON() {
    // The members come out in the order of this list, and the C++ type of each value fixes its
    // form in the file: an int 3 is written bare, a QString 3 in quotes. Changing the type of a
    // module member therefore changes what readers of the file receive. The two dates differ as
    // well: DataProcessamento has a fixed yyyy-mm-dd pattern, while DataEntradaSaida takes the
    // format of DateTimeToStr.
    const std::vector<std::pair<const char*, TValorJson>> membros{
        {"Empresa", Aplicacao->Empresa},
        {"Revenda", Aplicacao->Revenda},
        {"Marca", Aplicacao->Marca()},
        {"Usuario", Aplicacao->Usuario},
        {"DataProcessamento", FormatDateTime(QStringLiteral("yyyy-mm-dd"), Date())},
        {"LoginUsuario", Aplicacao->LoginUsuario},
        {"BancoDados", Aplicacao->BancoDados},
        {"DataBase", Aplicacao->DataBase},
        // The file is read outside the program: it never carries the database password.
        {"SenhadoBanco", QString()},
        {"UsuarioOracle", Aplicacao->UsuarioOracle},
        {"HabilitaMonitor", QStringLiteral("S")},
        {"Imprimir", bPbImprimir},
        {"ImprimeNFImportados", bPbImprimeNFImportados},
        {"UsarEstesVlrsICMSRet", bPbUsarEstesVlrsICMSRet},
        {"CalculaICMSRetARessarcir", bPbCalculaICMSRetARessarcir},
        {"UsarEstesVlrsICMSNormal", bPbUsarEstesVlrsICMSNormal},
        {"UsarEstesVlrsPisCofins", bPbUsarEstesVlrsPisCofins},
        {"UsarEsteVlrFreteRateio", bPbUsarEsteVlrFreteRateio},
        {"UsarEstesVlrsICMSOutros", bPbUsarEstesVlrsICMSOutros},
        {"UsarBasePisCofinsInformada", bPbUsarBasePisCofinsInformada},
        {"UsarEstesVlrsICMSRetRecol", bPbUsarEstesVlrsICMSRetRecol},
        {"TipoDesconto", iPBTipoDesconto},
        {"MargemLucro", dPbMargemLucro},
        {"NotaDevolvida", bPbNotaDevolvida},
        {"Conferencia", bPbConferencia},
        {"TotMercadoriaDevolvida", dPbTotMercadoriaDevolvida},
        {"AliqICMSDiferRev", dPbAliqICMSDiferRev},
        {"UsaRateioFrete", bPbUsaRateioFrete},
        {"NCMXml", bPbNCMXml},
        {"DataEntradaSaida", DateTimeToStr(tPbDataEntradaSaida)},
        {"Vinc_Doc_FPF", bPbVINC_DOC_FPF},
        {"FretePorFora", bPbFretePorFora},
        {"DespesaCliente", bPbDespesaCliente},
        {"DespesaNumero", bPbDespesaNumero},
        {"DespesaSerie", bPbDespesaSerie},
        {"DespesaTransacao", bPbDespesaTransacao},
        {"DespesaContador", bPbDespesaContador},
        {"NomeCliente", bPbNomeCliente},
        {"DespesaOrigem", bPbDespesaOrigem},
        {"DespesaDtaDocumento", bPbDespesaDtaDocumento},
        {"EhConhecTransp", bPbEhConhecTransp},
        {"BaseCalculoReduzida", bPbBaseCalculoReduzida},
        {"BloquearEntradaSemICMST", bPbBloquearEntradaSemICMST},
        {"ClienteCws", bPbClienteCws},
        {"RespostaImprimirNF", sPbRespostaImprimirNF},
        {"UsarEstesVlrsICMSRet", bPbUsarEstesVlrsICMSRet},
        {"ControleRececimentoCompra", sPbControleRececimentoCompra},
        {"Transacao", sPbTransacao},
        {"ScaLocalOperacao", sPbScaLocalOperacao},
        {"FechaMovInterna", bPbFechaMovInterna},
        {"ICMSDesoneradoDescNota", bPbICMSDesoneradoDescNota},
        {"ValICMDesonerado", sPbValICMDesonerado},
        {"ValDesconto", sPbValDesconto},
        {"Devolucao", bPbDevolucao},
        {"Fat_Operacao_Ori", iPbfat_operacao_ori},
        {"Nr_Contato", iPbNr_Contato},
        {"Caixa", sPbCaixa},
        {"NotaImportada", bPbNotaImportada},
        {"RespostaChaveNFeDiferente", sPbRespostaChaveNFeDiferente},
        {"EhNFEncomEntregaFut", bPbEhNFEncomEntregaFut},
        {"BloquearDataEntrada", bPbBloquearDataEntrada},
        {"RespostaItensSemNCM", sPbRespostaItensSemNCM},
        {"CustoMedio", bPbCustoMedio},
    };
    QStringList linhas{QStringLiteral("{")};
    for (std::size_t i = 0; i < membros.size(); ++i) {
        QString linha = Chave(membros[i].first) + QStringLiteral(": ") + Valor(membros[i].second);
        // Only the first member has a blank before its comma, as in "Empresa": 1 , which JSON
        // allows as white space.
        if (i == 0) {
            linha += QLatin1Char(' ');
        }
        // JSON permits no comma after the last member, so that one is left bare. Writing the test
        // as i + 1 avoids subtracting from an unsigned size.
        if (i + 1 < membros.size()) {
            linha += QLatin1Char(',');
        }
        linhas.append(linha);
    }
    linhas.append(QStringLiteral("}"));
    // The name is fixed and the folder is the program's own, so successive runs all address the
    // same file.
    const QString arquivo =
        ConfigAplicacao::ArquivoNaPasta(Aplicacao->PastaExecutavel, QStringLiteral("JSON-Consolidar.txt"));
    // The writer reports failure through its returned text, and an empty text means success.
    // Ignoring the result would let a run go on without its file and without notice.
    const QString erro = GravaLinhasAnsi(arquivo, linhas);
    if (!erro.isEmpty()) {
        // Both the path and the reason go into the message, and the exception leaves it to the
        // caller to decide whether the consolidation continues.
        throw Exception(QStringLiteral("Cannot create file \"%1\". %2").arg(arquivo, erro));
    }
}
