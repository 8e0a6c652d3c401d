#pragma once
// The application context: one object holding what every module needs to know about the running
// session (server folder, connection settings, user, company, branch, dates, folders). It is filled
// from the configuration files at start-up and by the login afterwards.

#include <QObject>
#include <QString>
#include <QStringList>

#include "core/utils/QORUtilsListas.h"
#include "core/context/uAplicacaoConsultas.h"
#include "core/messages/uMensagemWeb.h"
#include "platform/datetime/DateTime.h"
#include "platform/ui/DialogTypes.h"

class TClientDataSet;

// Built-in secrets live in one default table; each may be replaced by an environment variable
// (QUELTA_SENHA_INICIAL_BANCO, QUELTA_SENHA_FIREBIRD_PADRAO, QUELTA_SENHA_FIREBIRD_ALTERNATIVA).
enum class TSegredoPadrao {
    SenhaInicialBanco,        // database password in force when no password file exists
    SenhaFirebirdPadrao,      // Firebird administrator password, default user
    SenhaFirebirdAlternativa  // Firebird administrator password, other user
};
// The environment variable that overrides a secret, and the value in force.
QString VariavelSegredo(TSegredoPadrao segredo);
QString ValorSegredo(TSegredoPadrao segredo);

class TAplicacao : public QObject {
    Q_OBJECT
public:
    explicit TAplicacao(QObject* owner = nullptr);
    ~TAplicacao() override;

    // Start-up reads, called in this order, each only when the one before returned true.
    // A file that exists but cannot be read (a folder in its place, no permission) and a password
    // file that does not decipher raise Exception naming the file; the caller ends the start-up.
    bool AbriArqIni();  // settles LocalServidor from "quelta.ini" or the server-folder dialog
    bool AbriArqDat();  // "conexao.dat", then the password file and "memoria.txt"
    bool VersaoOk() const { return true; }

    // One line of "conexao.dat".
    void LeLinhaConexao(const QString& linha);

    // Company and branch of the session. With bLcExibeMsg the messages are reported: to
    // "logeis.txt" while OcultoEIS, returned in pMensagem in web mode (pVornDMS), else in a box.
    bool BuscaRevendaPadraoUsuario(const QString& EmpresaAutomatico, const QString& RevendaAutomatico,
                                   bool bLcExibeMsg);
    bool BuscaRevendaPadraoUsuarioWeb(const QString& EmpresaAutomatico, const QString& RevendaAutomatico,
                                      bool bLcExibeMsg, bool pVornDMS, QString& pMensagem);
    bool BuscaDadosRevenda(bool bLcExibeMsg);
    bool BuscaDadosRevendaWeb(bool bLcExibeMsg, bool pVornDMS, QString& pMensagem);
    bool VersaoBDValida();
    bool VerificaTrocaSenha();

    // Parameter, project and brand queries.
    bool ProjetoAtivo_GerProjeto(const QString& AProjeto, const QString& AProcName,
                                 bool AConsideraTodasMarcas, bool ALiberado, const QString& ATipo,
                                 bool ForcaValidacao);
    bool ProjetoAtivo_GerProjetos(const QString& AProjeto);
    bool UtilizaGrupoEconomico();
    bool UtilizaServiceBoxPSA();
    bool UtilizaLeadsNok();
    bool UtilizaReagendamentoRenault();
    bool UtilizaGarantiaRemessaPertencenteTerceiro();
    bool ParOfi_UtilizaGarRecall();
    bool UtilizaAgendaOnline();
    bool NaoUsaContabilidade();
    void RelerParametros_GERProjeto();
    void VerificaPolitica();
    bool VerificaFordSEIS();
    TMarca Get_Marca() const;
    bool Get_Marca(TMarca AMarca, TTipoMarca ATipoMarca) const;
    TTipoMarca Get_TipoMarca() const;
    bool Get_TipoMarca(TTipoMarca ATipoMarca) const;
    bool IsHyundai() const;
    QString TabelaAGCO(TTipoTabela ATipoTabela) const;
    // The database server's clock; FusoHorario adds the branch's hours, DataBanco false keeps the
    // time of day on the processing date.
    TDateTime DataHora(bool DataBanco, bool FusoHorario);
    QString BuscaCnpjBase(const QString& PCNPJ) const;
    // Creates the branch's web document folders; returns the part below DirArquivosWeb.
    QString VerificaDiretorioWeb();
    void AtualizaMemoriaUsada(bool compheap);
    void AtualizaAplicacaoServer() {}

    // Folder of "quelta.ini" and "logeis.txt": the executable's folder.
    QString PastaExecutavel;

    // Connection and configuration.
    QString LocalServidor;
    QString Conexao;
    QString VersaoBD;
    QString ReleaseBD;
    QString BancoDados;
    QString DataBase;
    QString Espelhado;
    QString Porta;
    QString IP;
    QString DirAtualizacao;
    QString DirAtualizacaoScript;
    QString SenhadoBanco;
    QString DriverBanco;
    QString Redirecionador;
    QString UsuarioOracle;
    int TempoLock = 0;
    bool UsuarioPadraoFirebird = false;
    double VersaoOracle = 0;
    int VersaoSQLServer = 0;
    bool MonitorSQLNaAbertura = false;
    bool AbrirMenusWebNoDesktop = false;
    QString LoginPadrao;
    QString SenhaPadrao;
    QString EditorPadrao;
    QString NavegadorPadrao;
    QString ModuloDanfe;
    int Idioma = 0;
    int PctMaxMemoriaUsada = 0;
    QString Desenvolvimento;
    QString URLAzure;
    bool AutenticaVornDMS = false;
    QString URL_API_VORN;
    QStringList lstServers;  // every "[DATABASE]=" value of the connection file, in file order

    // Session and user.
    int Usuario = 0;
    QString LoginUsuario;
    QString NomeUsuario;
    QString StatusUsuario;
    QString RamalUsuario;
    QString Modalidade;
    int Gerente = 0;
    int GrupoUsu = 0;
    int TempoMaximo = 0;
    int MecanicoUsuario = 0;
    int VendedorUsuario = 0;
    int DepartamentoUsuario = 0;
    int CaixaUsuarioRevenda = 0;
    int ImpressoraUsuarioRomaneio = 0;
    double Pct_Usuario = 0;
    double Pct_Usuario_MO = 0;
    double Limite_Credito_Usu = 0;
    TDateTime DataProcessamento = 0;
    TDateTime DtaUltTrocaSenha = 0;
    bool UsuarioTrocaSenha = false;
    bool UsuarioSenhaExpirada = false;
    QString sPbSenhaUsuario;
    bool ELoginAutomatico = false;
    QString MenuLoginAutomatico;
    QString ProcessoLoginAutomatico;
    int UltimoMenuChamado = 0;
    int LogMinutos = 0;
    bool FecharAposExecucao = false;
    int ProcessoAgenda = 0;
    QString AgendDest;
    QString AgendCamin;
    bool JaLogou = false;

    // Company and branch.
    int Empresa = 0;
    int NrFiliais = 0;
    QString NomeEmpresa;
    int Revenda = 0;
    QString RazaoSocial;
    QString NomeFantasia;
    QString RevendaRodape;
    QString CNPJ;
    int ClienteRevenda = 0;
    int ClienteOSGarantiaFabrica = 0;
    QString RevendaMontadora;
    int QtdHorasDifServidor = 0;
    QString UFRevenda;
    QString TipoMarca;
    bool MostrarAGCO = false;
    QString DirArquivos;
    QString DirArquivosWeb;
    QString DirArquivosWebPadrao;
    QString DirArquivosExportacao;
    QString Extensao_agendaProc;
    QString URLVornDMS;
    TDateTime DataEncerramento = 0;
    bool Regime_Pecas_ST = false;
    bool Tributa_IPI_Pecas = false;
    bool Bitributacao = false;
    bool UsaPAFECF = false;
    bool Homologacao = false;
    bool IntegraICarros = false;
    bool LiberadoU4B = false;  // the branch may request rides for its customers; set by the session
    bool UsaNFCe = false;
    QString UrlKelbClient;
    int SistemaSAT = 0;
    int CodigoPDVQRVorn = 0;
    QString Sistema;  // calling system; "AFX", "PDM", "NFE" and "GMA" skip the closing-month rule

    // Price policies.
    double Politica_1 = 0;
    double Politica_2 = 0;
    double Politica_3 = 0;
    double Politica_4 = 0;
    QString Des_Politica_1;
    QString Des_Politica_2;
    QString Des_Politica_3;
    QString Des_Politica_4;
    int Politica_Atual = 0;
    QString Politica_Unica;
    bool Usa_Politica_Preco = false;
    bool Usa_Preco_Pacote = false;
    bool Usa_Preco_Edicao = false;
    bool Usa_FordSEIS = false;

    // Editions and look.
    bool MostrarParametrosVW = false;
    bool MostrarParametrosXQV = false;
    bool MostrarParametrosZorvek = false;
    bool MostrarParametrosTirvane = false;
    bool PodeAtualizarIcone = false;
    QString IconeAplicacao;   // icon resource of the edition look in force
    QStringList MarcaCherry;  // brand codes under which a branch counts as that automaker's
    QStringList MarcaHyundai;
    TIntList LstMenuSempreVisivel;  // menu tags every user may open, ascending

    // Customer-service agenda and values handed between forms.
    TDateTime DataLembrar = 0;
    TDateTime DataPreAgendado = 0;
    TDateTime DataToleranciaPre = 0;
    TDateTime DataToleranciaLem = 0;
    bool Interesse_Obrigatorio = false;
    bool Interesse_Gravado = false;
    int Nr_Contato = 0;
    int Codigo_do_Cliente = 0;
    QString UF_do_Cliente;
    QString Calcula_ICMRet_Venda_DE;
    int SinalizadorGM = 0;
    QString UsuarioGWM;
    QString SenhaGWM;
    bool VisualizarOrdemCompra = false;
    bool ConsGerencialPecas = false;
    bool EhPreVenda = false;
    bool EhNFJaEmitida = false;
    int NroPreVenda = 0;
    QString DiretorioTxtContigencia;

    // Executive-information values.
    QString ArquivoEIS;
    QString SenhaEIS;
    QString AnoMesEIS;
    QString EmpresaUsuEIS;
    QString RevendaUsuEIS;
    QString ModuloEIS;
    QString ModulosEIS;
    QString EmpRevAutoEIS;
    QString VersaoEIS;
    bool OcultoEIS = false;  // no user at the screen: messages go to "logeis.txt"
    bool LogadoEIS = false;
    bool ModificadoEIS = false;
    bool AtualizacaoDiretaEIS = false;
    bool ConsideraMovCCustoEIS = false;
    int EmpresaEIS = 0;
    int RevendaEIS = 0;
    int MesEIS = 0;
    int AnoEIS = 0;

    // Point of sale, fiscal printer and payment terminals: state of the suite's counter sales.
    QString Caixa;
    QString ControlaECF_SC;
    QString BancoPadrao;
    QString Mensagem_Cupom;
    QString TextoNFiscal;
    QString SepararNotasPecasST;
    QString sPbUsaPISCOFINSVeicUsados;
    QString Host;
    QString DiretorioCupomRemoto;
    QString DiretorioRetornoTxt;
    QString DiretorioReqHiperCard;
    QString DiretorioRespHiperCard;
    QString DiretorioReqGP;
    QString DiretorioRespGP;
    QString DiretorioReqTB;
    QString DiretorioRespTB;
    QString DiretorioReqSW;
    QString DiretorioRespSW;
    QString DiretorioBKP;
    QString DiretorioXMLCupom;
    QString sPbDirCupons;
    QString PastaArquivosBlocoX;
    QString PastaArquivosBlocoXEstoq;
    QString PastaArquivosBlocoXLog;
    QString VornTefPasta;
    QString VornTefPastaReq;
    QString sPbNroLaudoPAFECF;
    QString sPbCodigoMD5;
    QString sPbNroImpressoraFiscal;
    QString sPbNroSerieImpressoraFiscal;
    QString sPbModeloImpressoraFiscal;
    QString spbNomeArqReq9Anexo10;
    QString sPbNomeArqCriptografado;
    QString sPbNomeArquivoCupom;
    QString sPbMensagemRegEsp;
    QString spbChavePublica;
    QString sPbChavePrivada;
    QString sPbContatoUltimoCupom;
    QString sPbNroUltimoCupom;
    QString sPbTipoTranUltimoCupom;
    QString sPbTipoOSUltimoCupom;
    QString sPbOrigemUltimoCupom;
    QString sPbFatOperacaoUltimoCupom;
    QString sPbTipoNFOSUltimoCupom;
    QString sPbOperacaoUltimoCupom;
    QString sPbGerarCupomFiscal;
    QString sPbCupomEmitidoOK;
    QString sPbContatoPV;
    QString sPbNumeroOrcamentoPV;
    bool bPbEhPafECF = false;
    bool bPbUsaTEF = false;
    bool bPbUsouUsaComprovanteNaoFiscalVinculado = false;
    bool HomologTEF = false;
    bool EntraFrenteCaixa = false;
    bool EmiteCupomConcomitante = false;
    bool EhEmissaoPreVendaRedZ = false;
    bool ehCupomConcomitante = false;
    bool CondFinanc = false;
    bool CondFatur = false;
    bool CondChequePre = false;
    bool CondCartao = false;
    bool Cod_Item = false;
    bool Chama_Bloqueto = false;
    bool Hiper_Card = false;
    bool Rede_Padrao = false;
    bool Tec_Ban = false;
    bool Usa_ECF = false;
    bool Emitir_2Via_Cupom = false;
    bool bPbInformaMotivoRenegociacao = false;
    bool bPbInformalOTE = false;
    bool bPbDedicado = false;
    bool bPbDedicadoSW = false;
    bool bPbDiscado = false;
    bool bPbConsultaCheque = false;
    bool bPbEmiteNFCeContingencia = false;
    bool ImprimirDireto = false;
    bool Servico_ICMS = false;
    bool UsaVornTef = false;
    int Impressora = 0;
    int PortaECF = 0;
    int Qtd_cupons_TEF = 0;
    int Tempo_Atualizacao = 0;
    int Tempo_Nota = 0;
    int Tempo_Espera_NFe = 0;
    int iPbCodPdv = 0;
    int iPbUltTEFVinc = 0;
    int PosicaoPorta = 0;
    double dPbUltimoVlrNaoFiscal = 0;

    // Electronic invoices: the branch's NF-e settings and service addresses.
    int NfeAmbiente = 0;  // 1 production, 2 homologation
    int NfeCodigoUf = 0;
    QString NfeTipoUtilizacao;
    QString NfeCertificado;
    QString PathCertificado;
    QString PasswordCertificado;
    QString PathSchemaNfe;
    QString PathNfeEmitida;
    QString TipoContingenciaNFe;
    QString TipoContingenciaSVC;
    QString VersaoNfeOrigem;
    QString VersaoNfeSVC;
    QString SincroniaNfeOrigem;
    QString SincroniaNfeSVC;
    QString WsIntegracaoNfe;
    QString WsRecepcaoDpec;
    QString WsNfeRecepcao;
    QString WsNfeRetRecepcao;
    QString WsNfeCancelamento;
    QString WsNfeInutilizacao;
    QString WsNfeConsultaProtocolo;
    QString WsNfeStatusServico;
    QString WsNfeEvento;
    QString WsNfeCartaCorrecao;
    QString WsNfeManifestoDest;
    QString WsNfeDistribuicaoDFe;
    QString WsNfeDistribuicaoCTe;
    QString WsNfeRecepcaoSVC;
    QString WsNfeRetRecepcaoSVC;
    QString WsNfeCancelamentoSVC;
    QString WsNfeInutilizacaoSVC;
    QString WsNfeConsultaProtocoloSVC;
    QString WsNfeStatusServicoSVC;
    QString WsNfeEventoSVC;
    QString WsNfeCartaCorrecaoSVC;

    // Memory, log and messages.
    int PctMemoriaUsada = 0;
    double MemoriaUtilizada = 0;
    int MemoriaPrograma = 0;
    int ProcessID = 0;
    QString StrMensagem;      // last memory report
    QString NomeArquivoLog;   // "logmemo.txt" beside the executable once a report was made
    QString sPbMsgQueltaWeb;  // last message of the company and branch checks, for a web front end

    // Web front end: the process's exchange, reached through the context.
    QString MensagemWebService() const { return ContextoWeb().MensagemWebService; }
    void SetMensagemWebService(const QString& value) { ContextoWeb().MensagemWebService = value; }
    TMensagemWebPergunta* MensagemPergunta() const { return ContextoWeb().MensagemPergunta.get(); }
    std::shared_ptr<const TMensagemWebConfirmacao> MensagemWebConfirmacao() const {
        return ContextoWeb().MensagemWebConfirmacao();
    }
    void SetMensagemWebConfirmacao(std::shared_ptr<const TMensagemWebConfirmacao> value) {
        ContextoWeb().SetMensagemWebConfirmacao(std::move(value));
    }
    bool AguardandoCallback() const { return ContextoWeb().AguardandoCallback; }
    void SetAguardandoCallback(bool value) { ContextoWeb().AguardandoCallback = value; }
    int PilhaCallback() const { return ContextoWeb().PilhaCallback; }
    void SetPilhaCallback(int value) { ContextoWeb().PilhaCallback = value; }
    QString RetornoCallback() const { return ContextoWeb().RetornoCallback(); }
    void SetRetornoCallback(const QString& value) { ContextoWeb().SetRetornoCallback(value); }

    // Accessors with side effects.
    int PosicaoForm() const { return 20; }  // the next search form always opens at the same top
    void SetPosicaoForm(int value) { fPosicaoForm = value; }
    QString APIVornDMS() const { return URL_API_VORN.isEmpty() ? fAPIVornDMS : URL_API_VORN; }
    void SetAPIVornDMS(const QString& value) { fAPIVornDMS = value; }
    QString Marca() const { return fMarca; }
    void SetMarca(const QString& value);
    bool QueltaVW() const { return fQueltaVW; }
    void SetQueltaVW(bool value);

private:
    // Gives the window library's dialogs and the program's grids, filters, date editors and edit
    // menus their Portuguese texts, once per process and never undone.
    void TraduzFiltros();
    // The report, print, preview, style and chart texts: the middle of the replacement.
    void TraduzRecursos();
    void ReportaErro(const QString& texto);
    // The message routing of the company and branch checks.
    void ReportaMensagem(const QString& texto, bool exibe, bool web, QString& pMensagem,
                         TMsgDlgType tipo = mtError);
    // A Yes/No question whose default is No: a run without a user takes No without asking.
    bool PerguntaSimNao(const QString& texto, TMsgDlgType tipo);
    void LeArquivoSenha();
    void LeArquivoMemoria();
    void CarregaRevenda(const TClientDataSet& revenda);
    void VerificaDataEncerramento();
    bool UsuarioVinculado(TClientDataSet& vinculos, int empresa, int revenda) const;
    // The closing-month rule on the server's day; DataServidor receives that day.
    bool DataProcessamentoInvalida(int horasDifServidor, TDateTime& DataServidor);
    bool ParametroS(const QString& sql);
    bool ProjetoCobreSessao(const TClientDataSet& projeto) const;
    void LeVersaoBanco(QString& versao, bool& confere, int& release, bool& temRelease);
    bool BancoDesenvolvedora();

    bool fContabilidadeLida = false;
    bool fNaoUsaContabilidade = false;
    int fPosicaoForm = 0;
    QString fAPIVornDMS;
    QString fMarca;
    bool fQueltaVW = false;
};

// The one application context, created at start-up right after the connection module.
extern TAplicacao* Aplicacao;

// Readers of the configuration files, usable on their own.
namespace ConfigAplicacao {
// Lines of a text file; an existing file that cannot be read raises "[Erro 2001]" naming it.
QStringList LeLinhas(const QString& arquivo);
// A file in a configured folder; a folder ending with "/" or a backslash gets no second separator.
QString ArquivoNaPasta(const QString& pasta, const QString& nome);
// The memory limit of "[MEMORIA]": a whole number of at least 10, else 85.
int LeLimiteMemoria(const QString& valor);
}  // namespace ConfigAplicacao
