/*
 * Holds every text the reporter shows as constant arrays of id and UTF-16 text pairs, one array
 * per language, and ties each array to its language id in kBlocks. Lookups are two linear scans:
 * FindBlock walks kBlocks for the language, reading 0 as English, and Find then walks that block's
 * strings for the id. Nothing is allocated or copied; callers get pointers into static arrays and
 * string literals that stay valid for the whole run. A missing block or id yields null, with no
 * fallback to another language, so an id left out of one block reads as null in that language
 * only.
 */
#include "VeskErrorHandler/texts/ReportStringTable.h"

#include <array>

#include "VeskErrorHandler/texts/ReportTextId.h"

namespace ZEL {
namespace {

// clang-format off
constexpr ReportString kEnglish[] = {
    {kTextWindowTitle, u"{0} - Error Handler"},
    {kTextGatheringInstruction, u"Saving error report"},
    {kTextGatheringContent, u"Gathering diagnostic information."},
    {kTextChoiceInstruction, u"{0} has encountered an error"},
    {kTextChoiceContent, u"Sending diagnostic information to Morva Studios will help us improve the product."},
    {kTextSendReport, u"Send error report"},
    {kTextSkipReport, u"Skip error report"},
    {kTextSaveReport, u"Save error report"},
    {kTextSendAndRestart, u"Send report and restart the game\nYou can keep playing while your report is sent."},
    {kTextSendAndClose, u"Send report and close"},
    {kTextDebug, u"Debug\nThe system's own crash handling takes over; it saves a core dump where that is enabled."},
    {kTextOverlayInstruction, u"{0} has caused {1} to crash"},
    {kTextOverlayContent, u"Third-party software that hooks directly into {0} can contain bugs, and those bugs can cause "
                          u"the game to crash. You may want to consider not using {1} until its developer resolves the "
                          u"issue.\n\nPlease <a href=\"{2}\">contact the developers of {1}</a> for possible solutions. "
                          u"You can also send diagnostic information about this problem to Morva Studios."},
    {kTextSendingInstruction, u"Sending error report"},
    {kTextSendingContent, u"This may take a minute."},
    {kTextSendingRestartContent, u"This may take a minute. In the meanwhile, the game is resuming where you left off."},
    {kTextPreparationErrorInstruction, u"Sending error report"},
    {kTextPreparationErrorContent, u"There was a problem preparing the report (error #{0})."},
    {kTextProxyCaption, u"Proxy authentication required"},
    {kTextProxyMessage, u"Your proxy server at {0} requires authentication to access {1}. Please supply your user name "
                        u"and password."},
    {kTextProxyUserName, u"User name"},
    {kTextProxyPassword, u"Password"},
    {kTextProxySave, u"Remember my credentials"},
    {kTextProxyLogonFailure, u"The user name or password is incorrect."},
    {kTextSendErrorInstruction, u"Sending error report"},
    {kTextSendErrorContent, u"The report couldn't be sent at this time (error #{0}). Please try again in a few minutes."},
    {kTextTryAgain, u"Try again"},
    {kTextSendLater, u"Send later\nThe report will be sent the next time you encounter an error."},
    {kTextSentInstruction, u"Thank you"},
    {kTextSentContent, u"Your error report has been sent."},
    {kTextSavingInstruction, u"Saving error report"},
    {kTextSavingContent, u"Gathering diagnostic information."},
    {kTextSavePreparationErrorInstruction, u"Saving error report"},
    {kTextSavePreparationErrorContent, u"There was a problem preparing the report (error #{0})."},
    {kTextSavedInstruction, u"Report saved"},
    {kTextSavedContent, u"Your error report has been saved to:\n\n<a href=\"{0}\">{0}</a>"},
    {kTextInternalErrorTitle, u"Error Handler"},
    {kTextInternalErrorText, u"The error handler encountered an internal error and cannot continue (error #{0}). "
                             u"Please contact customer service."},
    {kTextButtonOk, u"OK"},
    {kTextButtonYes, u"&Yes"},
    {kTextButtonNo, u"&No"},
    {kTextButtonRetry, u"&Retry"},
    {kTextButtonCancel, u"Cancel"},
    {kTextButtonClose, u"&Close"},
};

constexpr ReportString kFrench[] = {
    {kTextWindowTitle, u"{0} - Gestionnaire d'erreurs"},
    {kTextGatheringInstruction, u"Enregistrement du rapport d'erreur"},
    {kTextGatheringContent, u"Collecte des informations de diagnostic."},
    {kTextChoiceInstruction, u"{0} a rencontré une erreur"},
    {kTextChoiceContent, u"L'envoi des informations de diagnostic à Morva Studios nous aidera à améliorer le produit."},
    {kTextSendReport, u"Envoyer le rapport d'erreur"},
    {kTextSkipReport, u"Ignorer le rapport d'erreur"},
    {kTextSaveReport, u"Enregistrer le rapport d'erreur"},
    {kTextSendAndRestart, u"Envoyer le rapport et relancer le jeu\nVous pouvez continuer à jouer pendant l'envoi de "
                          u"votre rapport."},
    {kTextSendAndClose, u"Envoyer le rapport et fermer"},
    {kTextDebug, u"Déboguer\nLa gestion des plantages du système prend le relais\u00a0; elle enregistre une image mémoire (core dump) "
                    u"si cette option est activée."},
    {kTextOverlayInstruction, u"{0} a provoqué le plantage de {1}"},
    {kTextOverlayContent, u"Les logiciels tiers qui s'intègrent directement à {0} peuvent contenir des bogues, et ces "
                          u"bogues peuvent provoquer le plantage du jeu. Nous vous conseillons de ne plus utiliser {1} "
                          u"jusqu'à ce que son développeur ait résolu le problème.\n\nVeuillez <a href=\"{2}\">contacter "
                          u"les développeurs de {1}</a> pour trouver une solution. Vous pouvez également envoyer des "
                          u"informations de diagnostic sur ce problème à Morva Studios."},
    {kTextSendingInstruction, u"Envoi du rapport d'erreur"},
    {kTextSendingContent, u"Cela peut prendre une minute."},
    {kTextSendingRestartContent, u"Cela peut prendre une minute. En attendant, le jeu reprend là où vous l'aviez "
                                 u"laissé."},
    {kTextPreparationErrorInstruction, u"Envoi du rapport d'erreur"},
    {kTextPreparationErrorContent, u"Un problème est survenu lors de la préparation du rapport (erreur #{0})."},
    {kTextProxyCaption, u"Authentification du proxy requise"},
    {kTextProxyMessage, u"Votre serveur proxy {0} exige une authentification pour accéder à {1}. Veuillez indiquer "
                        u"votre nom d'utilisateur et votre mot de passe."},
    {kTextProxyUserName, u"Nom d'utilisateur"},
    {kTextProxyPassword, u"Mot de passe"},
    {kTextProxySave, u"Mémoriser mes informations d'identification"},
    {kTextProxyLogonFailure, u"Le nom d'utilisateur ou le mot de passe est incorrect."},
    {kTextSendErrorInstruction, u"Envoi du rapport d'erreur"},
    {kTextSendErrorContent, u"Le rapport n'a pas pu être envoyé pour le moment (erreur #{0}). Veuillez réessayer dans "
                            u"quelques minutes."},
    {kTextTryAgain, u"Réessayer"},
    {kTextSendLater, u"Envoyer plus tard\nLe rapport sera envoyé la prochaine fois qu'une erreur se produira."},
    {kTextSentInstruction, u"Merci"},
    {kTextSentContent, u"Votre rapport d'erreur a été envoyé."},
    {kTextSavingInstruction, u"Enregistrement du rapport d'erreur"},
    {kTextSavingContent, u"Collecte des informations de diagnostic."},
    {kTextSavePreparationErrorInstruction, u"Enregistrement du rapport d'erreur"},
    {kTextSavePreparationErrorContent, u"Un problème est survenu lors de la préparation du rapport (erreur #{0})."},
    {kTextSavedInstruction, u"Rapport enregistré"},
    {kTextSavedContent, u"Votre rapport d'erreur a été enregistré dans\u00a0:\n\n<a href=\"{0}\">{0}</a>"},
    {kTextInternalErrorTitle, u"Gestionnaire d'erreurs"},
    {kTextInternalErrorText, u"Le gestionnaire d'erreurs a rencontré une erreur interne et ne peut pas continuer "
                             u"(erreur #{0}). Veuillez contacter le service client."},
    {kTextButtonOk, u"OK"},
    {kTextButtonYes, u"&Oui"},
    {kTextButtonNo, u"&Non"},
    {kTextButtonRetry, u"&Réessayer"},
    {kTextButtonCancel, u"Annuler"},
    {kTextButtonClose, u"&Fermer"},
};

// A \n inside a text, as in the send-and-restart, debug and send-later entries, splits a first
// line from a second, and the link texts use \n\n before a second paragraph. Every block puts
// these breaks in the same entries. Letters such as ß and ü are written directly into the u""
// literals, so the source has to be compiled with its encoding read correctly or these texts
// change. The gathering and saving content texts are identical, as are the two preparation error
// contents, yet they keep separate ids so one can change without the other.
constexpr ReportString kGerman[] = {
    {kTextWindowTitle, u"{0} - Fehlerverwaltung"},
    {kTextGatheringInstruction, u"Fehlerbericht wird gespeichert"},
    {kTextGatheringContent, u"Diagnoseinformationen werden gesammelt."},
    {kTextChoiceInstruction, u"In {0} ist ein Fehler aufgetreten"},
    {kTextChoiceContent, u"Wenn Sie Diagnoseinformationen an Morva Studios senden, helfen Sie uns, das Produkt zu "
                         u"verbessern."},
    {kTextSendReport, u"Fehlerbericht senden"},
    {kTextSkipReport, u"Fehlerbericht überspringen"},
    {kTextSaveReport, u"Fehlerbericht speichern"},
    {kTextSendAndRestart, u"Bericht senden und Spiel neu starten\nSie können weiterspielen, während Ihr Bericht "
                          u"gesendet wird."},
    {kTextSendAndClose, u"Bericht senden und schließen"},
    {kTextDebug, u"Debuggen\nDie Absturzbehandlung des Systems übernimmt; sie speichert ein Speicherabbild (Core-Dump), wo "
                    u"dies aktiviert ist."},
    {kTextOverlayInstruction, u"{0} hat einen Absturz von {1} verursacht"},
    {kTextOverlayContent, u"Software von Drittanbietern, die sich direkt in {0} einklinkt, kann Fehler enthalten, und "
                          u"diese Fehler können das Spiel zum Absturz bringen. Sie sollten erwägen, {1} nicht zu "
                          u"verwenden, bis der Entwickler das Problem behoben hat.\n\nBitte <a href=\"{2}\">wenden Sie "
                          u"sich an die Entwickler von {1}</a>, um mögliche Lösungen zu erfahren. Sie können auch "
                          u"Diagnoseinformationen zu diesem Problem an Morva Studios senden."},
    {kTextSendingInstruction, u"Fehlerbericht wird gesendet"},
    {kTextSendingContent, u"Dies kann eine Minute dauern."},
    {kTextSendingRestartContent, u"Dies kann eine Minute dauern. In der Zwischenzeit wird das Spiel dort fortgesetzt, "
                                 u"wo Sie aufgehört haben."},
    {kTextPreparationErrorInstruction, u"Fehlerbericht wird gesendet"},
    {kTextPreparationErrorContent, u"Beim Vorbereiten des Berichts ist ein Problem aufgetreten (Fehler #{0})."},
    {kTextProxyCaption, u"Proxy-Authentifizierung erforderlich"},
    {kTextProxyMessage, u"Ihr Proxyserver unter {0} verlangt eine Authentifizierung für den Zugriff auf {1}. Bitte "
                        u"geben Sie Ihren Benutzernamen und Ihr Passwort ein."},
    {kTextProxyUserName, u"Benutzername"},
    {kTextProxyPassword, u"Passwort"},
    {kTextProxySave, u"Anmeldeinformationen speichern"},
    {kTextProxyLogonFailure, u"Der Benutzername oder das Passwort ist falsch."},
    {kTextSendErrorInstruction, u"Fehlerbericht wird gesendet"},
    {kTextSendErrorContent, u"Der Bericht konnte derzeit nicht gesendet werden (Fehler #{0}). Bitte versuchen Sie es "
                            u"in einigen Minuten erneut."},
    {kTextTryAgain, u"Erneut versuchen"},
    {kTextSendLater, u"Später senden\nDer Bericht wird gesendet, wenn das nächste Mal ein Fehler auftritt."},
    {kTextSentInstruction, u"Vielen Dank"},
    {kTextSentContent, u"Ihr Fehlerbericht wurde gesendet."},
    {kTextSavingInstruction, u"Fehlerbericht wird gespeichert"},
    {kTextSavingContent, u"Diagnoseinformationen werden gesammelt."},
    {kTextSavePreparationErrorInstruction, u"Fehlerbericht wird gespeichert"},
    {kTextSavePreparationErrorContent, u"Beim Vorbereiten des Berichts ist ein Problem aufgetreten (Fehler #{0})."},
    {kTextSavedInstruction, u"Bericht gespeichert"},
    {kTextSavedContent, u"Ihr Fehlerbericht wurde gespeichert unter:\n\n<a href=\"{0}\">{0}</a>"},
    {kTextInternalErrorTitle, u"Fehlerverwaltung"},
    {kTextInternalErrorText, u"In der Fehlerverwaltung ist ein interner Fehler aufgetreten; sie kann nicht fortfahren "
                             u"(Fehler #{0}). Bitte wenden Sie sich an den Kundendienst."},
    {kTextButtonOk, u"OK"},
    {kTextButtonYes, u"&Ja"},
    {kTextButtonNo, u"&Nein"},
    {kTextButtonRetry, u"&Wiederholen"},
    {kTextButtonCancel, u"Abbrechen"},
    {kTextButtonClose, u"&Schließen"},
};

// The link markup may move within the sentence, as here where it opens the paragraph, but its href
// stays {2} and its visible text still contains {1}. Every block writes the error number as #{0},
// so the same argument fits all seven languages. The OK label here uses Cyrillic letters rather
// than Latin ones, so it is a different string from the English one even though it looks the same.
constexpr ReportString kRussian[] = {
    {kTextWindowTitle, u"{0} - Обработчик ошибок"},
    {kTextGatheringInstruction, u"Сохранение отчета об ошибке"},
    {kTextGatheringContent, u"Сбор диагностической информации."},
    {kTextChoiceInstruction, u"В {0} произошла ошибка"},
    {kTextChoiceContent, u"Отправка диагностической информации в Morva Studios поможет нам улучшить продукт."},
    {kTextSendReport, u"Отправить отчет об ошибке"},
    {kTextSkipReport, u"Пропустить отчет об ошибке"},
    {kTextSaveReport, u"Сохранить отчет об ошибке"},
    {kTextSendAndRestart, u"Отправить отчет и перезапустить игру\nВы можете продолжать играть, пока отчет "
                          u"отправляется."},
    {kTextSendAndClose, u"Отправить отчет и закрыть"},
    {kTextDebug, u"Отладка\nУправление переходит к системному обработчику сбоев; он сохранит дамп памяти (core dump), если "
                    u"это включено."},
    {kTextOverlayInstruction, u"Из-за {0} произошел сбой {1}"},
    {kTextOverlayContent, u"Стороннее программное обеспечение, которое напрямую встраивается в {0}, может содержать "
                          u"ошибки, и эти ошибки могут приводить к сбою игры. Рекомендуем не использовать {1}, пока "
                          u"разработчик не устранит проблему.\n\n<a href=\"{2}\">Свяжитесь с разработчиками {1}</a>, "
                          u"чтобы узнать о возможных решениях. Вы также можете отправить диагностическую информацию "
                          u"об этой проблеме в Morva Studios."},
    {kTextSendingInstruction, u"Отправка отчета об ошибке"},
    {kTextSendingContent, u"Это может занять около минуты."},
    {kTextSendingRestartContent, u"Это может занять около минуты. Тем временем игра продолжится с того места, где вы "
                                 u"остановились."},
    {kTextPreparationErrorInstruction, u"Отправка отчета об ошибке"},
    {kTextPreparationErrorContent, u"При подготовке отчета возникла проблема (ошибка #{0})."},
    {kTextProxyCaption, u"Требуется аутентификация на прокси-сервере"},
    {kTextProxyMessage, u"Прокси-сервер {0} требует аутентификации для доступа к {1}. Введите имя пользователя и "
                        u"пароль."},
    {kTextProxyUserName, u"Имя пользователя"},
    {kTextProxyPassword, u"Пароль"},
    {kTextProxySave, u"Запомнить учетные данные"},
    {kTextProxyLogonFailure, u"Неверное имя пользователя или пароль."},
    {kTextSendErrorInstruction, u"Отправка отчета об ошибке"},
    {kTextSendErrorContent, u"Сейчас не удалось отправить отчет (ошибка #{0}). Повторите попытку через несколько "
                            u"минут."},
    {kTextTryAgain, u"Повторить попытку"},
    {kTextSendLater, u"Отправить позже\nОтчет будет отправлен при следующей ошибке."},
    {kTextSentInstruction, u"Спасибо"},
    {kTextSentContent, u"Ваш отчет об ошибке отправлен."},
    {kTextSavingInstruction, u"Сохранение отчета об ошибке"},
    {kTextSavingContent, u"Сбор диагностической информации."},
    {kTextSavePreparationErrorInstruction, u"Сохранение отчета об ошибке"},
    {kTextSavePreparationErrorContent, u"При подготовке отчета возникла проблема (ошибка #{0})."},
    {kTextSavedInstruction, u"Отчет сохранен"},
    {kTextSavedContent, u"Ваш отчет об ошибке сохранен в папке:\n\n<a href=\"{0}\">{0}</a>"},
    {kTextInternalErrorTitle, u"Обработчик ошибок"},
    {kTextInternalErrorText, u"В обработчике ошибок произошла внутренняя ошибка, и он не может продолжить работу "
                             u"(ошибка #{0}). Обратитесь в службу поддержки."},
    {kTextButtonOk, u"ОК"},
    {kTextButtonYes, u"&Да"},
    {kTextButtonNo, u"&Нет"},
    {kTextButtonRetry, u"&Повтор"},
    {kTextButtonCancel, u"Отмена"},
    {kTextButtonClose, u"&Закрыть"},
};

// The particle pairs (으)로, 이(가) and 을(를) are written with both forms because the name substituted
// for a placeholder is only known at run time, and its last sound decides which form is correct.
// The button labels put the Latin access letter in parentheses after the word, as in 예(&Y),
// because the Hangul word has no Latin letter for & to mark. Both Chinese blocks do the same.
constexpr ReportString kKorean[] = {
    {kTextWindowTitle, u"{0} - 오류 처리기"},
    {kTextGatheringInstruction, u"오류 보고서 저장 중"},
    {kTextGatheringContent, u"진단 정보를 수집하는 중입니다."},
    {kTextChoiceInstruction, u"{0}에서 오류가 발생했습니다"},
    {kTextChoiceContent, u"진단 정보를 Morva Studios에 보내 주시면 제품 개선에 도움이 됩니다."},
    {kTextSendReport, u"오류 보고서 보내기"},
    {kTextSkipReport, u"오류 보고서 건너뛰기"},
    {kTextSaveReport, u"오류 보고서 저장"},
    {kTextSendAndRestart, u"보고서를 보내고 게임 다시 시작\n보고서를 보내는 동안 계속 플레이할 수 있습니다."},
    {kTextSendAndClose, u"보고서를 보내고 닫기"},
    {kTextDebug, u"디버그\n시스템의 충돌 처리가 이어받으며, 활성화된 경우 코어 덤프를 저장합니다."},
    {kTextOverlayInstruction, u"{0}(으)로 인해 {1}이(가) 중단되었습니다"},
    {kTextOverlayContent, u"{0}에 직접 연결되는 타사 소프트웨어에는 버그가 있을 수 있으며, 이러한 버그로 인해 게임이 "
                          u"중단될 수 있습니다. 개발자가 문제를 해결할 때까지 {1}을(를) 사용하지 않는 것이 좋습니다."
                          u"\n\n해결 방법은 <a href=\"{2}\">{1} 개발자에게 문의</a>하십시오. 이 문제에 대한 진단 "
                          u"정보를 Morva Studios에 보낼 수도 있습니다."},
    {kTextSendingInstruction, u"오류 보고서 보내는 중"},
    {kTextSendingContent, u"잠시 시간이 걸릴 수 있습니다."},
    {kTextSendingRestartContent, u"잠시 시간이 걸릴 수 있습니다. 그동안 게임은 중단된 지점부터 다시 진행됩니다."},
    {kTextPreparationErrorInstruction, u"오류 보고서 보내는 중"},
    {kTextPreparationErrorContent, u"보고서를 준비하는 중에 문제가 발생했습니다(오류 #{0})."},
    {kTextProxyCaption, u"프록시 인증 필요"},
    {kTextProxyMessage, u"{0}의 프록시 서버에서 {1}에 액세스하려면 인증이 필요합니다. 사용자 이름과 암호를 "
                        u"입력하십시오."},
    {kTextProxyUserName, u"사용자 이름"},
    {kTextProxyPassword, u"암호"},
    {kTextProxySave, u"자격 증명 기억"},
    {kTextProxyLogonFailure, u"사용자 이름 또는 암호가 올바르지 않습니다."},
    {kTextSendErrorInstruction, u"오류 보고서 보내는 중"},
    {kTextSendErrorContent, u"지금은 보고서를 보낼 수 없습니다(오류 #{0}). 몇 분 후에 다시 시도하십시오."},
    {kTextTryAgain, u"다시 시도"},
    {kTextSendLater, u"나중에 보내기\n다음에 오류가 발생할 때 보고서를 보냅니다."},
    {kTextSentInstruction, u"감사합니다"},
    {kTextSentContent, u"오류 보고서를 보냈습니다."},
    {kTextSavingInstruction, u"오류 보고서 저장 중"},
    {kTextSavingContent, u"진단 정보를 수집하는 중입니다."},
    {kTextSavePreparationErrorInstruction, u"오류 보고서 저장 중"},
    {kTextSavePreparationErrorContent, u"보고서를 준비하는 중에 문제가 발생했습니다(오류 #{0})."},
    {kTextSavedInstruction, u"보고서 저장됨"},
    {kTextSavedContent, u"오류 보고서가 다음 위치에 저장되었습니다.\n\n<a href=\"{0}\">{0}</a>"},
    {kTextInternalErrorTitle, u"오류 처리기"},
    {kTextInternalErrorText, u"오류 처리기에서 내부 오류가 발생하여 계속할 수 없습니다(오류 #{0}). 고객 서비스에 "
                             u"문의하십시오."},
    {kTextButtonOk, u"확인"},
    {kTextButtonYes, u"예(&Y)"},
    {kTextButtonNo, u"아니요(&N)"},
    {kTextButtonRetry, u"다시 시도(&R)"},
    {kTextButtonCancel, u"취소"},
    {kTextButtonClose, u"닫기(&C)"},
};

// Stored under kLanguageChineseSimplified, which ReportLanguage picks for the name "Chinese". The
// block below answers to "Taiwanese". The punctuation inside these literals is full-width (，。（）：),
// and it sits next to placeholders such as #{0} with no ASCII spacing in between.
constexpr ReportString kChineseSimplified[] = {
    {kTextWindowTitle, u"{0} - 错误处理程序"},
    {kTextGatheringInstruction, u"正在保存错误报告"},
    {kTextGatheringContent, u"正在收集诊断信息。"},
    {kTextChoiceInstruction, u"{0} 遇到错误"},
    {kTextChoiceContent, u"将诊断信息发送给 Morva Studios 将帮助我们改进产品。"},
    {kTextSendReport, u"发送错误报告"},
    {kTextSkipReport, u"跳过错误报告"},
    {kTextSaveReport, u"保存错误报告"},
    {kTextSendAndRestart, u"发送报告并重新启动游戏\n发送报告期间，你可以继续游戏。"},
    {kTextSendAndClose, u"发送报告并关闭"},
    {kTextDebug, u"调试\n由系统自身的崩溃处理接管；如已启用，将保存核心转储。"},
    {kTextOverlayInstruction, u"{0} 导致 {1} 崩溃"},
    {kTextOverlayContent, u"直接挂接到 {0} 的第三方软件可能含有错误，这些错误可能导致游戏崩溃。在其开发者解决此问题之前，"
                          u"建议你停止使用 {1}。\n\n请<a href=\"{2}\">联系 {1} 的开发者</a>以获取可能的解决方案。"
                          u"你也可以将有关此问题的诊断信息发送给 Morva Studios。"},
    {kTextSendingInstruction, u"正在发送错误报告"},
    {kTextSendingContent, u"这可能需要一分钟。"},
    {kTextSendingRestartContent, u"这可能需要一分钟。在此期间，游戏将从你离开的地方继续。"},
    {kTextPreparationErrorInstruction, u"正在发送错误报告"},
    {kTextPreparationErrorContent, u"准备报告时出现问题（错误 #{0}）。"},
    {kTextProxyCaption, u"需要代理身份验证"},
    {kTextProxyMessage, u"位于 {0} 的代理服务器要求进行身份验证才能访问 {1}。请提供你的用户名和密码。"},
    {kTextProxyUserName, u"用户名"},
    {kTextProxyPassword, u"密码"},
    {kTextProxySave, u"记住我的凭据"},
    {kTextProxyLogonFailure, u"用户名或密码不正确。"},
    {kTextSendErrorInstruction, u"正在发送错误报告"},
    {kTextSendErrorContent, u"目前无法发送报告（错误 #{0}）。请过几分钟再试。"},
    {kTextTryAgain, u"重试"},
    {kTextSendLater, u"稍后发送\n下次遇到错误时将发送此报告。"},
    {kTextSentInstruction, u"谢谢"},
    {kTextSentContent, u"你的错误报告已发送。"},
    {kTextSavingInstruction, u"正在保存错误报告"},
    {kTextSavingContent, u"正在收集诊断信息。"},
    {kTextSavePreparationErrorInstruction, u"正在保存错误报告"},
    {kTextSavePreparationErrorContent, u"准备报告时出现问题（错误 #{0}）。"},
    {kTextSavedInstruction, u"报告已保存"},
    {kTextSavedContent, u"你的错误报告已保存到：\n\n<a href=\"{0}\">{0}</a>"},
    {kTextInternalErrorTitle, u"错误处理程序"},
    {kTextInternalErrorText, u"错误处理程序遇到内部错误，无法继续（错误 #{0}）。请联系客户服务。"},
    {kTextButtonOk, u"确定"},
    {kTextButtonYes, u"是(&Y)"},
    {kTextButtonNo, u"否(&N)"},
    {kTextButtonRetry, u"重试(&R)"},
    {kTextButtonCancel, u"取消"},
    {kTextButtonClose, u"关闭(&C)"},
};

// Kept as a separate block from the Simplified one, although the two share their structure and
// much of their wording. A text changed in one of them does not carry over to the other, because
// Find never falls back between blocks or to English.
constexpr ReportString kChineseTraditional[] = {
    {kTextWindowTitle, u"{0} - 錯誤處理常式"},
    {kTextGatheringInstruction, u"正在儲存錯誤報告"},
    {kTextGatheringContent, u"正在收集診斷資訊。"},
    {kTextChoiceInstruction, u"{0} 發生錯誤"},
    {kTextChoiceContent, u"將診斷資訊傳送給 Morva Studios 可協助我們改善產品。"},
    {kTextSendReport, u"傳送錯誤報告"},
    {kTextSkipReport, u"略過錯誤報告"},
    {kTextSaveReport, u"儲存錯誤報告"},
    {kTextSendAndRestart, u"傳送報告並重新啟動遊戲\n傳送報告時，您可以繼續遊戲。"},
    {kTextSendAndClose, u"傳送報告並關閉"},
    {kTextDebug, u"偵錯\n由系統本身的當機處理接手；若已啟用，將儲存核心傾印。"},
    {kTextOverlayInstruction, u"{0} 導致 {1} 當機"},
    {kTextOverlayContent, u"直接掛接到 {0} 的第三方軟體可能含有錯誤，而這些錯誤可能導致遊戲當機。在其開發人員解決此問題"
                          u"之前，建議您不要使用 {1}。\n\n請<a href=\"{2}\">聯絡 {1} 的開發人員</a>以取得可能的解決方法。"
                          u"您也可以將此問題的診斷資訊傳送給 Morva Studios。"},
    {kTextSendingInstruction, u"正在傳送錯誤報告"},
    {kTextSendingContent, u"這可能需要一分鐘。"},
    {kTextSendingRestartContent, u"這可能需要一分鐘。在此期間，遊戲會從您離開的地方繼續。"},
    {kTextPreparationErrorInstruction, u"正在傳送錯誤報告"},
    {kTextPreparationErrorContent, u"準備報告時發生問題（錯誤 #{0}）。"},
    {kTextProxyCaption, u"需要 Proxy 驗證"},
    {kTextProxyMessage, u"位於 {0} 的 Proxy 伺服器需要驗證才能存取 {1}。請提供您的使用者名稱和密碼。"},
    {kTextProxyUserName, u"使用者名稱"},
    {kTextProxyPassword, u"密碼"},
    {kTextProxySave, u"記住我的認證"},
    {kTextProxyLogonFailure, u"使用者名稱或密碼不正確。"},
    {kTextSendErrorInstruction, u"正在傳送錯誤報告"},
    {kTextSendErrorContent, u"目前無法傳送報告（錯誤 #{0}）。請在幾分鐘後再試一次。"},
    {kTextTryAgain, u"再試一次"},
    {kTextSendLater, u"稍後傳送\n下次發生錯誤時將會傳送此報告。"},
    {kTextSentInstruction, u"謝謝"},
    {kTextSentContent, u"您的錯誤報告已傳送。"},
    {kTextSavingInstruction, u"正在儲存錯誤報告"},
    {kTextSavingContent, u"正在收集診斷資訊。"},
    {kTextSavePreparationErrorInstruction, u"正在儲存錯誤報告"},
    {kTextSavePreparationErrorContent, u"準備報告時發生問題（錯誤 #{0}）。"},
    {kTextSavedInstruction, u"報告已儲存"},
    {kTextSavedContent, u"您的錯誤報告已儲存至：\n\n<a href=\"{0}\">{0}</a>"},
    {kTextInternalErrorTitle, u"錯誤處理常式"},
    {kTextInternalErrorText, u"錯誤處理常式發生內部錯誤，無法繼續（錯誤 #{0}）。請聯絡客戶服務。"},
    {kTextButtonOk, u"確定"},
    {kTextButtonYes, u"是(&Y)"},
    {kTextButtonNo, u"否(&N)"},
    {kTextButtonRetry, u"重試(&R)"},
    {kTextButtonCancel, u"取消"},
    {kTextButtonClose, u"關閉(&C)"},
};

// Maps each language id to its array. Each span is built from a whole array, so its length follows
// that array's initializer count. The declared 7 must match the entries: an eighth entry fails to
// compile, while a missing one leaves a trailing element with language 0 and an empty span.
// FindBlock never returns that element, because it maps 0 to English before it scans. Each
// language id must appear once, since the scan stops at the first match and would hide any later
// block with the same id.
constexpr std::array<ReportStringBlock, 7> kBlocks = {{
    {kLanguageEnglish, kEnglish},
    {kLanguageFrench, kFrench},
    {kLanguageGerman, kGerman},
    {kLanguageRussian, kRussian},
    {kLanguageKorean, kKorean},
    {kLanguageChineseSimplified, kChineseSimplified},
    {kLanguageChineseTraditional, kChineseTraditional},
}};
// clang-format on

}  // namespace

// The span views the static kBlocks array itself, so it stays valid for the whole run and lists
// all seven blocks in the order kBlocks declares them.
std::span<const ReportStringBlock> ReportStringTable::GetBlocks()
{
    // Converts implicitly; the span's extent is taken from kBlocks, so its size always equals the
    // array's size.
    return kBlocks;
}

// A linear scan over at most seven entries that returns the address of the entry inside kBlocks,
// never a copy. For example, FindBlock(0) rewrites 0 to 9 and returns the first entry,
// FindBlock(2052) returns the sixth, and FindBlock(1031) finds no match and returns null.
const ReportStringBlock* ReportStringTable::FindBlock(uint16_t language)
{
    // ReportLanguage holds 0 until a language is applied or set. Without this rewrite a fresh
    // process would get null here and no text at all.
    if (language == 0)
        language = kLanguageEnglish;
    // Plain array order, with no sorting assumed; the first entry whose id matches ends the
    // search.
    for (const ReportStringBlock& block : kBlocks) {
        if (block.language == language)
            return &block;
    }
    // Reached for any id other than 0 and the seven stored ones, including an id passed straight
    // to ReportLanguage::SetId.
    return nullptr;
}

// Two scans: FindBlock picks the block, then that block's strings are searched for the id. For
// example, Find(12, kTextButtonYes) reaches the French block and returns u"&Oui", Find(0,
// kTextButtonOk) reads English and returns u"OK", and Find(5, kTextButtonOk) returns null because
// no block is stored under 5.
const char16_t* ReportStringTable::Find(uint16_t language, uint16_t id)
{
    const ReportStringBlock* block = FindBlock(language);
    // An unknown language gives null here rather than English text; this function does no fallback
    // of its own.
    if (block == nullptr)
        return nullptr;
    // Array order; the pointer handed back is the NUL-terminated string literal itself, which has
    // static storage.
    for (const ReportString& entry : block->strings) {
        // The first entry with the id wins, so if an id were listed twice in one block, the later
        // text would never be returned.
        if (entry.id == id)
            return entry.text;
    }
    // An id absent from this block gives null even when the English block has that id.
    return nullptr;
}

}  // namespace ZEL
