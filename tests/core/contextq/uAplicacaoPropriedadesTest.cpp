// The context's properties: starting values and the accessors with side effects.
#include <gtest/gtest.h>

#include <variant>

#include "ContextoNoBanco.h"
#include "core/messages/uMensagemWeb.h"

namespace {

using TValor = std::variant<QString, int, double, bool>;

// Pairs one value read from the context with the one expected. The name is there just to identify
// the row when a comparison fails, and TValor lets texts, numbers and flags share one table.
struct TPadrao {
    const char* nome;
    TValor atual;
    TValor esperado;
};

// Gives the failure message a readable value, since a variant has no stream output of its own.
// Text is converted directly and the other three types go through std::to_string, so true prints
// as 1 and 12.0 as 12.000000.
std::string Texto(const TValor& valor) {
    return std::visit(
        [](const auto& v) {
            if constexpr (std::is_same_v<std::decay_t<decltype(v)>, QString>) {
                return v.toStdString();
            } else {
                return std::to_string(v);
            }
        },
        valor);
}

// Two variants are equal only when they hold the same type as well as the same value. Each
// expected literal must therefore match its member's type: Usuario is compared with 0, but
// DataEncerramento with 0.0. Changing a member from int to double makes its row fail even though
// the number stays the same.
TEST(PropriedadesAplicacao, StartingValues) {
    const TAplicacao a;
    const TPadrao casos[] = {
        {"VersaoBD", a.VersaoBD, QStringLiteral("5.17")},
        {"ReleaseBD", a.ReleaseBD, QStringLiteral("0")},
        {"Redirecionador", a.Redirecionador, QStringLiteral("N")},
        {"UsuarioOracle", a.UsuarioOracle, QStringLiteral("QOR")},
        {"TempoLock", a.TempoLock, -1},
        {"VersaoOracle", a.VersaoOracle, 12.0},
        {"Idioma", a.Idioma, 1},
        {"PctMaxMemoriaUsada", a.PctMaxMemoriaUsada, 85},
        {"CaixaUsuarioRevenda", a.CaixaUsuarioRevenda, -1},
        {"ImpressoraUsuarioRomaneio", a.ImpressoraUsuarioRomaneio, -1},
        {"DataProcessamento", a.DataProcessamento, Date()},
        {"RevendaMontadora", a.RevendaMontadora, QStringLiteral("N")},
        {"DirArquivosWebPadrao", a.DirArquivosWebPadrao, QStringLiteral("DocumentosWeb/")},
        {"PosicaoForm", a.PosicaoForm(), 20},
        {"PodeAtualizarIcone", a.PodeAtualizarIcone, true},
        {"VersaoEIS", a.VersaoEIS, QStringLiteral("7.0")},
        {"QueltaVW", a.QueltaVW(), false},
        {"MostrarParametrosVW", a.MostrarParametrosVW, false},
        {"Usuario", a.Usuario, 0},
        {"Empresa", a.Empresa, 0},
        {"Marca", a.Marca(), QString()},
        {"DataEncerramento", a.DataEncerramento, 0.0},
        {"Politica_Atual", a.Politica_Atual, 0},
        {"OcultoEIS", a.OcultoEIS, false},
        {"NfeAmbiente", a.NfeAmbiente, 0},
        {"WsNfeEvento", a.WsNfeEvento, QString()},
        {"sPbMsgQueltaWeb", a.sPbMsgQueltaWeb, QString()},
        {"NomeArquivoLog", a.NomeArquivoLog, QString()},
        {"bPbUsaTEF", a.bPbUsaTEF, false},
        {"dPbUltimoVlrNaoFiscal", a.dPbUltimoVlrNaoFiscal, 0.0},
    };
    for (const auto& caso : casos) {
        EXPECT_EQ(caso.atual, caso.esperado) << caso.nome << ": " << Texto(caso.atual);
    }
    EXPECT_EQ(a.MarcaCherry, QStringList({"CHE", "CH", "CHER", "CAOA"}));
    EXPECT_EQ(a.MarcaHyundai, QStringList({"HYU", "HYUN", "HYD", "HMB"}));
}

TEST(PropriedadesAplicacao, ConstructionEmptiesTheParameterCache) {
    // Puts one entry in the cache that is reached through CacheParametros() and not through a
    // context. The assertion that it is not empty comes before the construction, as otherwise the
    // last check would pass without proving anything.
    CacheParametros().Boolean("PGER", "x", 1, 1, [] { return true; });
    ASSERT_FALSE(CacheParametros().Empty());
    TAplicacao aplicacao;
    EXPECT_TRUE(CacheParametros().Empty());
}

TEST(PropriedadesAplicacao, FormPositionAlwaysReads20) {
    TAplicacao aplicacao;
    aplicacao.SetPosicaoForm(50);
    EXPECT_EQ(aplicacao.PosicaoForm(), 20);
}

TEST(PropriedadesAplicacao, ApiAddressPrefersTheExplicitSetting) {
    TAplicacao aplicacao;
    // The address set through the accessor is returned while URL_API_VORN has nothing of its own.
    // Assigning that member later takes precedence, without the first address being cleared.
    aplicacao.SetAPIVornDMS(QStringLiteral("https://app/VornDMS"));
    EXPECT_EQ(aplicacao.APIVornDMS(), "https://app/VornDMS");
    aplicacao.URL_API_VORN = QStringLiteral("https://api");
    EXPECT_EQ(aplicacao.APIVornDMS(), "https://api");
}

// AUDI gives the look with type C, while VW needs type A: VW with type C stays false, and so does
// FIAT with type A.
TEST(PropriedadesAplicacao, BrandSetsTheEditionLookAndItsIcon) {
    struct {
        const char* marca;
        const char* tipo;
        bool mostrarVW;
        bool queltaVW;
        const char* icone;
    } casos[] = {
        {"AUDI", "C", false, true, ""},
        {"FIAT", "A", false, false, ""},
        {"VW", "C", false, false, ""},
        {"VW", "A", false, true, ""},
        {"AUDI", "C", true, true, "IconWAudi"},
        {"VW", "A", true, true, "IconVW"},
        {"FIAT", "A", true, false, "IconWQuelta"},
    };
    for (const auto& caso : casos) {
        TAplicacao aplicacao;
        // The switch and the brand type are assigned before SetMarca, because the icon is a plain
        // member that has to be filled in during that call.
        aplicacao.MostrarParametrosVW = caso.mostrarVW;
        aplicacao.TipoMarca = QString::fromLatin1(caso.tipo);
        aplicacao.SetMarca(QString::fromLatin1(caso.marca));
        EXPECT_EQ(aplicacao.QueltaVW(), caso.queltaVW) << caso.marca << caso.tipo;
        EXPECT_EQ(aplicacao.IconeAplicacao, QString::fromLatin1(caso.icone)) << caso.marca << caso.mostrarVW;
    }
    // No TipoMarca is assigned here, so the brand alone is enough to override the value given to
    // SetQueltaVW.
    TAplicacao audi;
    audi.SetMarca(QStringLiteral("AUDI"));
    audi.SetQueltaVW(false);
    EXPECT_TRUE(audi.QueltaVW()) << "false becomes true for AUDI";
}

// The setters of a context write to the object behind ContextoWeb(), which outlives that context.
// Two contexts in one process therefore see the same callback state.
TEST(PropriedadesAplicacao, WebFrontEndValuesAreTheProcessExchange) {
    TAplicacao aplicacao;
    aplicacao.SetMensagemWebService(QStringLiteral("texto"));
    aplicacao.SetPilhaCallback(3);
    aplicacao.SetAguardandoCallback(true);
    aplicacao.SetRetornoCallback(QStringLiteral("{}"));
    EXPECT_EQ(ContextoWeb().MensagemWebService, "texto");
    EXPECT_EQ(ContextoWeb().PilhaCallback, 3);
    EXPECT_TRUE(ContextoWeb().AguardandoCallback);
    EXPECT_EQ(ContextoWeb().RetornoCallback(), "{}");
    auto confirmacao = std::make_shared<TMensagemWebConfirmacao>();
    confirmacao->Resposta = 6;
    aplicacao.SetMensagemWebConfirmacao(confirmacao);
    EXPECT_EQ(aplicacao.MensagemWebConfirmacao()->Resposta, 6);
    // Compares addresses, not contents: the accessor has to hand out the very object that the
    // exchange holds.
    EXPECT_EQ(aplicacao.MensagemPergunta(), ContextoWeb().MensagemPergunta.get());

    // Puts the shared exchange back, as its values would otherwise remain for the tests that run
    // later in the same process.
    aplicacao.SetMensagemWebConfirmacao(nullptr);
    aplicacao.SetRetornoCallback(QString());
    aplicacao.SetAguardandoCallback(false);
    aplicacao.SetPilhaCallback(0);
}

TEST_F(ContextoNoBanco, ContextMessagesAreKeptForTheWebSide) {
    // User 9 has no linked branch, so the search is refused. The text shown in the dialog must
    // also be readable through MensagemWebService.
    Aplicacao->Usuario = 9;
    EXPECT_FALSE(Aplicacao->BuscaRevendaPadraoUsuario(QString(), QString(), true));
    EXPECT_EQ(Aplicacao->MensagemWebService(), dialogos.Last().Message.Text);
}

}  // namespace
