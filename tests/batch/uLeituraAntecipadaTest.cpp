// The read of the walk's next files ahead of their turn: a read taken is the read the walk would have
// made itself; a read not finished, or of a file that changed since, is dropped and the walk reads
// the file in its turn, so that every file ends as it would without the read ahead.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFileInfo>
#include <cerrno>

#include "LoteDeTeste.h"
#include "batch/uLeituraAntecipada.h"
#include "batch/uLogExecucao.h"
#include "batch/uProcessaLote.h"

namespace {

void GravaArquivo(const QString& caminho, const QByteArray& conteudo) {
    QFile arquivo(caminho);
    ASSERT_TRUE(arquivo.open(QIODevice::WriteOnly));
    arquivo.write(conteudo);
}

// What a read gave, as the walk uses it.
void EsperaIguais(const TArquivoLido& lido, const TArquivoLido& esperado) {
    EXPECT_EQ(lido.Erro, esperado.Erro);
    EXPECT_EQ(lido.Tamanho, esperado.Tamanho);
    EXPECT_EQ(lido.Conteudo, esperado.Conteudo);
    EXPECT_EQ(lido.Ilegivel, esperado.Ilegivel);
    EXPECT_EQ(lido.ErroLeitura, esperado.ErroLeitura);
    ASSERT_EQ(lido.Nota == nullptr, esperado.Nota == nullptr);
    if (lido.Nota) {
        EXPECT_EQ(lido.Nota->ChaveDeAcesso(), esperado.Nota->ChaveDeAcesso());
        EXPECT_EQ(lido.Nota->Produtos.size(), esperado.Nota->Produtos.size());
        EXPECT_EQ(lido.Nota->Emitente->CNPJ.Value(), esperado.Nota->Emitente->CNPJ.Value());
    }
}

class LeituraAntecipada : public ::testing::Test {
protected:
    QString Caminho(const char* nome) const { return QDir(pasta.path()).filePath(QString::fromLatin1(nome)); }
    QTemporaryDir pasta;
};

TEST_F(LeituraAntecipada, AFinishedReadOfAnUnchangedFileIsTheReadOfTheFileInItsTurn) {
    constexpr qint64 kLimite = Lote::kTamanhoMaximoXML;
    GravaArquivo(Caminho("boa.xml"), LeAmostra(kVale));
    GravaArquivo(Caminho("quebrada.xml"), LeAmostra(kQuebrado));
    GravaArquivo(Caminho("pedido.xml"), QByteArray("<?xml version=\"1.0\"?><pedido/>"));
    ASSERT_TRUE(QDir(pasta.path()).mkdir(QStringLiteral("pasta.xml")));
    const struct {
        const char* nome;
        qint64 limite;
    } casos[] = {
        {"boa.xml", kLimite},       // a good invoice
        {"boa.xml", 1000},          // too big: not read
        {"quebrada.xml", kLimite},  // the reader's error
        {"pedido.xml", kLimite},    // no invoice
        {"pasta.xml", kLimite},     // cannot be read
        {"sumida.xml", kLimite},    // not there
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.nome);
        TLeituraAntecipada leitura(caso.limite);
        leitura.Pede(Caminho(caso.nome));
        leitura.AguardaParaTeste();
        const std::unique_ptr<TArquivoLido> lido = leitura.Toma(Caminho(caso.nome));
        ASSERT_TRUE(lido);
        EsperaIguais(*lido, *Lote::LeArquivoXML(Caminho(caso.nome), caso.limite));
        // Taken once: the next look finds nothing.
        EXPECT_FALSE(leitura.Toma(Caminho(caso.nome)));
    }
}

TEST_F(LeituraAntecipada, AReadOfAFileChangedSinceOrOfAnotherFileIsDropped) {
    const QByteArray vale = LeAmostra(kVale);
    const struct {
        const char* caso;
        std::function<void(const QString&)> muda;
        const char* tomado;  // the file the walk comes to
    } casos[] = {
        {"rewritten", [](const QString& c) { GravaArquivo(c, "<?xml version=\"1.0\"?><pedido/>"); },
         "nota.xml"},
        {"grown",
         [](const QString& c) {
             QFile f(c);
             ASSERT_TRUE(f.open(QIODevice::Append));
             f.write(" ");
         },
         "nota.xml"},
        {"removed", [](const QString& c) { QFile::remove(c); }, "nota.xml"},
        {"replaced",
         [vale](const QString& c) {
             GravaArquivo(c + QStringLiteral(".novo"), vale);
             ASSERT_EQ(::rename(QFile::encodeName(c + QStringLiteral(".novo")).constData(),
                                QFile::encodeName(c).constData()),
                       0);
         },
         "nota.xml"},
        {"created", [vale](const QString& c) { GravaArquivo(c, vale); }, "nota.xml"},
        {"another file", [](const QString&) {}, "outra.xml"},
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.caso);
        const QString caminho = Caminho("nota.xml");
        QFile::remove(caminho);
        if (std::string_view(caso.caso) != "created") {
            GravaArquivo(caminho, vale);
        }
        TLeituraAntecipada leitura(Lote::kTamanhoMaximoXML);
        leitura.Pede(caminho);
        leitura.AguardaParaTeste();
        caso.muda(caminho);
        EXPECT_FALSE(leitura.Toma(Caminho(caso.tomado)));
        // The dropped read leaves the thread free for the next file.
        leitura.Pede(caminho);
        leitura.AguardaParaTeste();
        EXPECT_TRUE(leitura.Toma(caminho));
    }
}

TEST_F(LeituraAntecipada, AReadNotStartedIsTakenBackUnread) {
    GravaArquivo(Caminho("nota.xml"), LeAmostra(kVale));
    TLeituraAntecipada leitura(Lote::kTamanhoMaximoXML);
    leitura.SeguraParaTeste();
    for (int vez = 0; vez < 2; ++vez) {
        leitura.Pede(Caminho("nota.xml"));
        EXPECT_FALSE(leitura.Toma(Caminho("nota.xml")));
    }
    EXPECT_EQ(leitura.Processador(), 0);
}

// A pipe holds the thread in its read for as long as the test keeps the pipe's other end open.
TEST_F(LeituraAntecipada, AReadStillRunningIsDroppedAndTheThreadTakesNoOtherUntilItEnds) {
    const QString cano = Caminho("cano.xml");
    ASSERT_EQ(::mkfifo(QFile::encodeName(cano).constData(), 0600), 0);
    GravaArquivo(Caminho("nota.xml"), LeAmostra(kVale));
    TLeituraAntecipada leitura(Lote::kTamanhoMaximoXML);
    leitura.Pede(cano);
    // Opens once the thread has opened its end: the thread is reading.
    const int escrita = ::open(QFile::encodeName(cano).constData(), O_WRONLY | O_CLOEXEC);
    ASSERT_GE(escrita, 0);

    EXPECT_FALSE(leitura.Toma(cano));
    leitura.Pede(Caminho("nota.xml"));
    EXPECT_FALSE(leitura.Toma(Caminho("nota.xml")));

    ::close(escrita);
    leitura.AguardaParaTeste();
    leitura.Pede(Caminho("nota.xml"));
    leitura.AguardaParaTeste();
    const std::unique_ptr<TArquivoLido> lido = leitura.Toma(Caminho("nota.xml"));
    ASSERT_TRUE(lido);
    EXPECT_EQ(lido->Nota->ChaveDeAcesso(), kChaveVale);
    EXPECT_GT(leitura.Processador(), 0);
}

// Several files given ahead are each read once and taken in any order; a file given when every place
// is held takes the place of the oldest, whose read is dropped.
TEST_F(LeituraAntecipada, FilesGivenAheadAreReadEachInItsPlace) {
    const QByteArray vale = LeAmostra(kVale);
    for (const char* nome : {"a.xml", "b.xml", "c.xml", "d.xml"}) {
        GravaArquivo(Caminho(nome), vale);
    }
    TLeituraAntecipada leitura(Lote::kTamanhoMaximoXML, 3);
    for (const char* nome : {"a.xml", "b.xml", "c.xml"}) {
        leitura.Pede(Caminho(nome));
    }
    leitura.AguardaParaTeste();
    for (const char* nome : {"b.xml", "a.xml", "c.xml"}) {
        const std::unique_ptr<TArquivoLido> lido = leitura.Toma(Caminho(nome));
        ASSERT_TRUE(lido) << nome;
        EXPECT_EQ(lido->Nota->ChaveDeAcesso(), kChaveVale);
    }
    for (const char* nome : {"a.xml", "b.xml", "c.xml", "d.xml"}) {
        leitura.Pede(Caminho(nome));
        leitura.AguardaParaTeste();
    }
    EXPECT_FALSE(leitura.Toma(Caminho("a.xml")));
    for (const char* nome : {"b.xml", "c.xml", "d.xml"}) {
        EXPECT_TRUE(leitura.Toma(Caminho(nome))) << nome;
        EXPECT_FALSE(leitura.Toma(Caminho(nome))) << nome;
    }
}

// Reads held and not taken up to the bound stop the thread's reads ahead; a file it left is the walk's
// to read, and a read taken frees its bytes for the next.
TEST_F(LeituraAntecipada, ReadsHeldUpToTheBoundLeaveTheNextFilesForTheWalk) {
    const QByteArray vale = LeAmostra(kVale);
    for (const char* nome : {"a.xml", "b.xml", "c.xml"}) {
        GravaArquivo(Caminho(nome), vale);
    }
    TLeituraAntecipada leitura(Lote::kTamanhoMaximoXML, 3, vale.size());
    leitura.Pede(Caminho("a.xml"));
    leitura.AguardaParaTeste();
    leitura.Pede(Caminho("b.xml"));
    leitura.AguardaParaTeste();
    EXPECT_FALSE(leitura.Toma(Caminho("b.xml")));
    EXPECT_TRUE(leitura.Toma(Caminho("a.xml")));
    leitura.Pede(Caminho("c.xml"));
    leitura.AguardaParaTeste();
    EXPECT_TRUE(leitura.Toma(Caminho("c.xml")));
}

// ---- the walk ----

enum class TModo {
    Pronta,    // each next file read before its turn
    Segurada,  // each next file taken back unread: the walk reads every file itself
    Livre,     // as the threads run
};

// What happens to a file before its turn: right after the folder is listed, or once the file before
// it is done (and, read ahead, its read is finished).
enum class TMudanca { Nenhuma, ViraPasta, RemovidaAposListar, Grande, TrocadaAntes, RemovidaAntes };

struct TArquivoDoLote {
    const char* nome;
    QByteArray conteudo;
    TMudanca mudanca;
    QString fim;    // the end of its log line
    QString pasta;  // where it ends; empty: nowhere
};

class LeituraAntecipadaNoLote : public LoteComJanela, public ::testing::WithParamInterface<TModo> {
protected:

    void Prepara(const QList<TArquivoDoLote>& arquivos) {
        for (const TArquivoDoLote& arquivo : arquivos) {
            const QString caminho = QDir(Entrada()).filePath(QString::fromLatin1(arquivo.nome));
            if (arquivo.mudanca == TMudanca::Grande) {
                QFile grande(caminho);
                ASSERT_TRUE(grande.open(QIODevice::WriteOnly));
                ASSERT_TRUE(grande.resize(Lote::kTamanhoMaximoXML + 1));
            } else {
                Grava(QString::fromLatin1(arquivo.nome), arquivo.conteudo);
            }
        }
    }

    void Muda(const TArquivoDoLote& arquivo) {
        const QString caminho = QDir(Entrada()).filePath(QString::fromLatin1(arquivo.nome));
        switch (arquivo.mudanca) {
            case TMudanca::ViraPasta:
                ASSERT_TRUE(QFile::remove(caminho));
                ASSERT_TRUE(QDir().mkdir(caminho));
                break;
            case TMudanca::RemovidaAposListar:
            case TMudanca::RemovidaAntes:
                ASSERT_TRUE(QFile::remove(caminho));
                break;
            case TMudanca::TrocadaAntes:
                GravaArquivo(caminho, "<?xml version=\"1.0\"?><pedido/>");
                break;
            default:
                break;
        }
    }

    static bool AposListar(TMudanca mudanca) {
        return mudanca == TMudanca::ViraPasta || mudanca == TMudanca::RemovidaAposListar;
    }

    // The walk over the input folder with the window's import step; each file is changed when the
    // case says.
    TResumoLote Executa(const QList<TArquivoDoLote>& arquivos) {
        TProcessaLote lote(log);
        lote.Pasta = Entrada();
        lote.Transacao = janela->edtTransacao->text();
        lote.Departamento = janela->edtDepartamento->Text();
        lote.ImportaNotaViaTela = [this](const QString& fornecedor, const QString& caminho) {
            return janela->ImportaNotaViaTela(fornecedor, caminho);
        };
        lote.IniciaProgresso = [&](const QString&, int) {
            for (const TArquivoDoLote& arquivo : arquivos) {
                if (AposListar(arquivo.mudanca)) {
                    Muda(arquivo);
                }
            }
        };
        if (GetParam() == TModo::Segurada) {
            lote.LeituraAntecipada().SeguraParaTeste();
        }
        // Between two files: the progress moves on after every file from the second on, so the file
        // after the first may only change right after the listing. A file's log line is no mark of
        // its end: it comes later, once the file's commit is on disk.
        qsizetype proximo = 1;
        lote.AvancaProgresso = [&] {
            if (GetParam() == TModo::Pronta) {
                lote.LeituraAntecipada().AguardaParaTeste();
            }
            ++proximo;
            if (proximo < arquivos.size() && !AposListar(arquivos[proximo].mudanca)) {
                Muda(arquivos[proximo]);
            }
        };
        return lote.ProcessaPastaXML();
    }

    TLogExecucao log;
};

TEST_P(LeituraAntecipadaNoLote, EachFileEndsAsTheWalksOwnReadInItsTurnLeavesIt) {
    const QByteArray meridiano = LeAmostra(kMeridiano);
    const QByteArray quebrado = LeAmostra(kQuebrado);
    TNotaFiscalEletronica semNota;
    QString erroQuebrado;
    ASSERT_TRUE(XMLToNotaFiscal(quebrado, semNota, erroQuebrado));
    const auto naoImportou = [](const char* nome, const QString& motivo) {
        return QStringLiteral("Erro 4: Não importou o XML [") + QString::fromLatin1(nome) +
               QStringLiteral("] ") + motivo;
    };
    const auto naoAbriu = [&](const char* nome, int erro) {
        return naoImportou(nome, QStringLiteral("porque o arquivo não pôde ser aberto: ") +
                                     qt_error_string(erro) + QStringLiteral("."));
    };
    const QList<TArquivoDoLote> arquivos = {
        {"a-meridiano.xml", meridiano, TMudanca::Nenhuma,
         QStringLiteral("OK: Importou a NFe do XML [a-meridiano.xml]."), Lote::kImportados},
        {"b-pasta.xml", meridiano, TMudanca::ViraPasta, naoAbriu("b-pasta.xml", EISDIR), Lote::kOutrosErros},
        {"c-grande.xml",
         {},
         TMudanca::Grande,
         naoImportou("c-grande.xml", QStringLiteral("porque o arquivo tem 10485761 bytes, acima do limite de "
                                                    "10485760 bytes de um XML de NF-e.")),
         Lote::kOutrosErros},
        {"d-quebrado.xml", quebrado, TMudanca::Nenhuma, naoImportou("d-quebrado.xml", erroQuebrado),
         Lote::kOutrosErros},
        {"e-removido.xml", meridiano, TMudanca::RemovidaAposListar, naoAbriu("e-removido.xml", ENOENT),
         QString()},
        {"f-horizonte.xml", LeAmostra(kHorizonte), TMudanca::Nenhuma,
         QStringLiteral("OK: Importou a NFe do XML [f-horizonte.xml]."), Lote::kImportados},
        {"g-trocado.xml", LeAmostra(kVale), TMudanca::TrocadaAntes,
         naoImportou("g-trocado.xml", QStringLiteral("Erro ao montar Nota")), Lote::kOutrosErros},
        {"h-removido-depois.xml", meridiano, TMudanca::RemovidaAntes,
         naoAbriu("h-removido-depois.xml", ENOENT), QString()},
    };
    Prepara(arquivos);

    const TResumoLote resumo = Executa(arquivos);

    EXPECT_TRUE(resumo.Concluiu);
    EXPECT_EQ(resumo.Processados, arquivos.size());
    const QStringList linhas = log.Linhas();
    ASSERT_EQ(linhas.size(), arquivos.size()) << linhas.join(QLatin1Char('\n')).toStdString();
    for (qsizetype i = 0; i < arquivos.size(); ++i) {
        const TArquivoDoLote& arquivo = arquivos[i];
        const QString nome = QString::fromLatin1(arquivo.nome);
        EXPECT_TRUE(linhas[i].endsWith(arquivo.fim)) << linhas[i].toStdString();
        EXPECT_FALSE(QFileInfo::exists(QDir(Entrada()).filePath(nome))) << arquivo.nome;
        if (!arquivo.pasta.isEmpty()) {
            EXPECT_TRUE(QFileInfo::exists(Lote::CaminhoPasta(Entrada(), arquivo.pasta) + nome))
                << arquivo.nome;
        }
    }
    EXPECT_EQ(Conta(QStringLiteral("FAT_MOVIMENTO_CAPA")), 2);
    EXPECT_EQ(NotasDaChave(kChaveMeridiano), 1);
    EXPECT_EQ(NotasDaChave(kChaveHorizonte), 1);
    EXPECT_EQ(NotasDaChave(kChaveVale), 0);
}

INSTANTIATE_TEST_SUITE_P(Modos, LeituraAntecipadaNoLote,
                         ::testing::Values(TModo::Pronta, TModo::Segurada, TModo::Livre),
                         [](const ::testing::TestParamInfo<TModo>& info) {
                             switch (info.param) {
                                 case TModo::Pronta:
                                     return "ReadAhead";
                                 case TModo::Segurada:
                                     return "TakenBack";
                                 default:
                                     return "AsTheThreadsRun";
                             }
                         });

}  // namespace
