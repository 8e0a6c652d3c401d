// The partners' web pages of a sale (the F&I platform and the bank's lead pages), opened in the
// user's browser with the dealer's and the customer's data in the address.

#include <QDesktopServices>
#include <QUrl>
#include <memory>

#include "core/context/uAplicacao.h"
#include "core/connection/udmConexao.h"
#include "modules/general/session/udmGeral.h"
#include "platform/data/Field.h"
#include "platform/datetime/DateTime.h"
#include "platform/text/Exceptions.h"

namespace {

// The first column of the first row (null when none).
QVariant PrimeiraColuna(const QString& sql, const char* campo) {
    std::unique_ptr<TClientDataSet> dados;
    if (!dmConexao->RetornaDataset(dados, sql)) {
        throw Exception(dmConexao->GetMensagemErro());
    }
    // The value is fetched by name, so campo must be a column of the select list; a null column
    // and a missing row look the same to the caller.
    return dados->IsEmpty() ? QVariant() : dados->FieldByName(QString::fromLatin1(campo)).Value();
}

// Escapes the characters that separate parameters, so a value cannot split the address: "A&B"
// becomes "A%26B" and a comma becomes "%2C".
QString Codifica(const QString& valor) {
    return QString::fromLatin1(QUrl::toPercentEncoding(valor));
}

// Restores the leading zeros a number loses: 1234567890 becomes "01234567890". The cast to a whole
// number keeps decimals and exponents out of the text. 0 gives eleven zeros, so callers must test
// for a missing CPF beforehand.
QString CpfTexto(double cpf) {
    return QStringLiteral("%1").arg(static_cast<qint64>(cpf), 11, 10, QLatin1Char('0'));
}

// Starts with blanks because it is appended straight after the table name.
QString Onde(int empresa, int revenda) {
    return QStringLiteral("  where EMPRESA = ") + QString::number(empresa) + QStringLiteral("   and REVENDA = ") +
           QString::number(revenda);
}

}  // namespace

// An empty result stands for no parameter row, an integration not switched on, or a blank address.
// A failed query throws instead.
QString TdmGeral::BuscaURLAvonale(int pfEmpresa, int pfRevenda) {
    std::unique_ptr<TClientDataSet> dados;
    if (!dmConexao->RetornaDataset(dados, QStringLiteral("select USA_INTEGRACAO_AVONALE, URL_AVONALE from VEI_PARAMETRO") +
                                              Onde(pfEmpresa, pfRevenda))) {
        throw Exception(dmConexao->GetMensagemErro());
    }
    if (dados->IsEmpty() || dados->FieldByName(QStringLiteral("USA_INTEGRACAO_AVONALE")).AsString() != QLatin1String("S")) {
        return QString();
    }
    return dados->FieldByName(QStringLiteral("URL_AVONALE")).AsString();
}

// Returns 0 when the seller does not exist or has no CPF, which IntegracaoFIAvonale treats as
// missing data.
double TdmGeral::BuscaCpfVendedor(int pfEmpresa, int pfRevenda, int pfVendedor) {
    return PrimeiraColuna(QStringLiteral("select CPF from FAT_VENDEDOR  where EMPRESA  = ") + QString::number(pfEmpresa) +
                              QStringLiteral("   and REVENDA  = ") + QString::number(pfRevenda) +
                              QStringLiteral("   and VENDEDOR = ") + QString::number(pfVendedor),
                          "CPF")
        .toDouble();
}

// Builds the page address for the type asked for. Each false return sets pfMensagem to the reason,
// while a type not listed returns true with no message and opens nothing. The unnamed bool is not
// used, and failed queries throw.
bool TdmGeral::IntegracaoFIAvonale(const QString& pfTipo, const QString& pfCnpjLoja, int pfVendedor, int pfEmpresa,
                                   int pfRevenda, int pfProposta, bool, QString& pfMensagem) {
    pfMensagem.clear();
    const QString base = BuscaURLAvonale(pfEmpresa, pfRevenda);
    if (base.isEmpty()) {
        pfMensagem = QStringLiteral("URL não informada. Verifique os parâmetros de veículos aba <F&&I Avonale>.");
        return false;
    }
    const double cpf = BuscaCpfVendedor(pfEmpresa, pfRevenda, pfVendedor);
    // Worked out before the type is known but reported only for known types, so an unknown one
    // does not complain of missing data.
    const bool faltaDado = cpf == 0 || pfCnpjLoja.isEmpty();
    // This page takes its parameters separated by commas, not by "&".
    const QString comum = QStringLiteral("cpf=") + CpfTexto(cpf) + QStringLiteral(",CnpjLoja=") + Codifica(pfCnpjLoja);
    QString pagina;
    if (pfTipo == QLatin1String("I")) {
        // Only type "I" needs a proposal number; the types in the table below do without it.
        if (pfProposta == 0 || faltaDado) {
            pfMensagem = QStringLiteral("Proposta, Cnpj da loja ou Cpf do vendedor não informado.");
            return false;
        }
        pagina = QStringLiteral("Proposta=") + QString::number(pfProposta) + QLatin1Char(',') + comum;
    } else {
        // What each type puts before the common part. Type "S" with CPF 1234567890 gives
        // "Proposta=0,cpf=01234567890,CnpjLoja=" and then the encoded CNPJ.
        static const QHash<QString, QString> inicios = {{QStringLiteral("S"), QStringLiteral("Proposta=0,")},
                                                        {QStringLiteral("M"), QStringLiteral("monitoracao=true,")},
                                                        {QStringLiteral("OD"), QStringLiteral("novodespachante=true,")},
                                                        {QStringLiteral("MD"), QStringLiteral("despachantemonitoracao=true,")}};
        if (!inicios.contains(pfTipo)) {
            return true;
        }
        if (faltaDado) {
            pfMensagem = QStringLiteral("Cnpj da loja ou Cpf do vendedor não informado.");
            return false;
        }
        pagina = inicios.value(pfTipo) + comum;
    }
    ExecutaShell(base + QStringLiteral("/IntegracaoDMS.aspx?ReturnUrl=IntegracaoDMSInciarIntegracaoForm.aspx?") + pagina);
    // True means the address was handed over; ExecutaShell gives no result, so a page that did not
    // open is not noticed here.
    return true;
}

// The same setting serves both uses; IntegracaoItauPainelDeControle derives the panel's page from
// the lead page's address.
QString TdmGeral::BuscaURLCrossSellItau(int pfEmpresa, int pfRevenda) {
    return BuscaURLLeadsItau(pfEmpresa, pfRevenda);
}

// Empty when the branch has no row or no address, and both callers take that as not configured.
QString TdmGeral::BuscaURLLeadsItau(int pfEmpresa, int pfRevenda) {
    return PrimeiraColuna(QStringLiteral("select WS_CAPTURA_LEADS_ITAU from GER_REVENDA") + Onde(pfEmpresa, pfRevenda),
                          "WS_CAPTURA_LEADS_ITAU")
        .toString();
}

bool TdmGeral::IntegracaoItauPainelDeControle(int pfEmpresa, int pfRevenda, int pfUsuario, QString& pfMensagem) {
    pfMensagem.clear();
    const QString pagina = BuscaURLCrossSellItau(pfEmpresa, pfRevenda);
    if (pagina.isEmpty()) {
        pfMensagem = QStringLiteral(
            "URL não informada. Verifique no cadastro de empresas/revendas aba <iCarros/Itaú> campo \"URL Captura de "
            "Leads\".");
        return false;
    }
    const QString cnpj = Codifica(Aplicacao->CNPJ);
    // The address is lowered first so that the page name is found however it was typed:
    // "Captura-Lead.html" becomes "dashboard-cross.html". An address without that page name is
    // opened as it is, in lower case. The parameters are added afterwards and keep their capitals.
    // The company's own CNPJ fills both fields, and user 0 enters as MASTER.
    ExecutaShell(pagina.toLower().replace(QStringLiteral("captura-lead.html"), QStringLiteral("dashboard-cross.html")) +
                 QStringLiteral("?&CNPJPDV=") + cnpj + QStringLiteral("&CNPJCORBAN=") + cnpj +
                 QStringLiteral("&Usuario=") + (pfUsuario != 0 ? QStringLiteral("GERENTE") : QStringLiteral("MASTER")));
    return true;
}

// Opens the lead page with whatever data the indication has. Unlike the control panel, it reports
// nothing when no address is configured.
void TdmGeral::IndiqueItau(int pfEmpresa, int pfRevenda, const TIndicacaoItau& indicacao) {
    const QString pagina = BuscaURLLeadsItau(pfEmpresa, pfRevenda);
    if (pagina.isEmpty()) {
        return;
    }
    QStringList parametros;
    // Leaves out a parameter without a value altogether, rather than sending an empty one.
    const auto texto = [&parametros](const char* nome, const QString& valor) {
        if (!valor.isEmpty()) {
            parametros << QLatin1String(nome) + QLatin1Char('=') + Codifica(valor);
        }
    };
    // A date of 0 or less counts as missing. Others go through texto, so the slashes are encoded:
    // 05/03/2024 is sent as "05%2F03%2F2024".
    const auto data = [&texto](const char* nome, TDateTime valor) {
        if (valor > 0) {
            texto(nome, FormatDateTime(QStringLiteral("dd/mm/yyyy"), valor));
        }
    };
    texto("DMS", indicacao.DMS);
    texto("IndicadorVenda", indicacao.IndicadorVenda);
    texto("MomentoAtendimento", indicacao.MomentoAtendimento);
    texto("CNPJPDV", indicacao.CNPJPDV);
    texto("CNPJCORBAN", indicacao.CNPJCORBAN);
    texto("RazaoSocial", indicacao.RazaoSocial);
    texto("Fantasia", indicacao.Fantasia);
    texto("Municipio", indicacao.Municipio);
    texto("UF", indicacao.UF);
    // The test is needed because a CPF of 0 would become eleven zeros, which texto would not see
    // as empty.
    if (indicacao.CPF > 0) {
        texto("CPF", CpfTexto(indicacao.CPF));
    }
    texto("Nome", indicacao.Nome);
    texto("Telefone", indicacao.Telefone);
    texto("Email", indicacao.Email);
    data("DataNascimento", indicacao.DataNascimento);
    data("DataRenovacaoSeguro", indicacao.DataRenovacaoSeguro);
    texto("Chassi", indicacao.Chassi);
    texto("Placa", indicacao.Placa);
    texto("Marca", indicacao.Marca);
    texto("Modelo", indicacao.Modelo);
    // Without this test a missing year would be sent as "0000".
    if (indicacao.Ano > 0) {
        texto("Ano", QStringLiteral("%1").arg(indicacao.Ano, 4, 10, QLatin1Char('0')));
    }
    // The first parameter present opens the query, whichever it is.
    ExecutaShell(parametros.isEmpty() ? pagina : pagina + QLatin1Char('?') + parametros.join(QLatin1Char('&')));
}

// Only web addresses reach the desktop's handler: a setting cannot make it run a local program.
void TdmGeral::ExecutaShell(const QString& pfComando) {
    // Strict mode rejects a malformed address instead of repairing it. An address typed without
    // its scheme is dropped below too, with no message to the caller.
    const QUrl endereco(pfComando, QUrl::StrictMode);
    const QString esquema = endereco.scheme().toLower();
    if (!endereco.isValid() || (esquema != QLatin1String("http") && esquema != QLatin1String("https"))) {
        return;
    }
    QDesktopServices::openUrl(endereco);
}
