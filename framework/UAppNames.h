// The setting names, default values and data paths that the program's windows and services share.
// Settings are values under the settings key (ReadSetting…/WriteSetting…); data paths are relative
// to a data folder and resolved with the frame's LocateDataFile.
#pragma once

namespace pemtrix {

// ---- settings ----
constexpr const char* kSettingShowHint = "DefaultShowHint"; // Boolean: show tool tips
constexpr bool kDefaultShowHint = true;
constexpr const char* kSettingPaperName = "DefaultPaperName"; // string: paper of a new blank document
constexpr const char* kSettingDesign = "DefaultDesign";       // Boolean: design flag of a new document
constexpr bool kDefaultDesign = true;
constexpr const char* kSettingLandscape = "DefaultLandScape"; // Boolean: orientation of a new document
constexpr bool kDefaultLandscape = false;
constexpr const char* kSettingBanding = "Banding"; // integer: print quality mode
constexpr int kDefaultBanding = 1;
constexpr const char* kSettingCacheEnabled = "CacheEnabl"; // Boolean: the thumbnail cache is used
constexpr bool kDefaultCacheEnabled = true;
constexpr const char* kSettingCacheLimit = "CacheLimit"; // integer MiB; 0 = unlimited
constexpr int kDefaultCacheLimit = 0;
constexpr const char* kSettingScheduleFileName = "ScheduleFileName"; // string: the current schedule file
constexpr const char* kDefaultScheduleFileName = "マイスケジュール.sch";
constexpr const char* kSettingCDPath = "CDPath"; // string: a data folder chosen by the user
// The proxy of the holiday update; the password lives in the keyring, or scrambled in
// "ProxyPassword" where no keyring answers (ReadProxyPassword).
constexpr const char* kSettingProxyUse = "ProxyUse";
constexpr const char* kSettingProxyAddress = "ProxyAddress";
constexpr const char* kSettingProxyPort = "ProxyPort";
constexpr const char* kSettingProxyUseAccount = "ProxyUseAccount";
constexpr const char* kSettingProxyAccount = "ProxyAccount";
constexpr const char* kSettingProxyPassword = "ProxyPassword";
// Boolean: saved documents carry the creator records (company, address, telephone) too.
constexpr const char* kSettingStoreCreatorInfo = "StoreCreatorInfo";
constexpr bool kDefaultStoreCreatorInfo = false;
// The key of the password scrambler; its default is the key the program has always used.
constexpr const char* kSettingScrambleKey = "ScrambleKey";

// The extension of document files (open and save filters, default extension).
constexpr const char* kDocumentExtension = "qvd";

// ---- data paths ----
// A folder and the name of its index list, which is appended to the folder.
constexpr const char* kDataStamps = "Data\\Stamps";
constexpr const char* kDataStampList = "\\Stamp.lst";
constexpr const char* kDataScheduleStyles = "Data\\SchStyle";
constexpr const char* kDataScheduleStyleList = "\\SchStyle.lst";
constexpr const char* kDataYearMonth = "Data\\YrMnth"; // picture numbers and picture fonts
constexpr const char* kDataYearMonthList = "\\YrMnth.lst";
constexpr const char* kDataPictureFonts = "Data\\PicFont";
// Catalogues and identity lists.
constexpr const char* kDataShadeCatalogue = "Data\\Shade\\Shade.dat";
constexpr const char* kDataShadeIds = "Data\\Shade\\Shade.ids";
constexpr const char* kDataTemplateCatalogue = "Data\\Template\\Template.dat";
constexpr const char* kDataTemplateIds = "Data\\Template\\Template.ids";
constexpr const char* kDataWizardCatalogue = "Data\\Wizard\\Wizard.dat";
constexpr const char* kDataStyleCatalogue = "Data\\Wizard\\Style\\Style.dat";
constexpr const char* kDataCalendarBackCatalogue = "Data\\CalBack\\CalBack.dat";
constexpr const char* kDataBackgroundCatalogue = "Data\\BackGrnd\\BackGrnd.dat";
constexpr const char* kDataBackgroundIds = "Data\\BackGrnd\\BackGrnd.ids";
constexpr const char* kDataBackgroundFrameCatalogue = "Data\\BackGrnd\\BackFram.dat";
constexpr const char* kDataPhotoCatalogue = "Data\\Photos\\Photos.dat";
constexpr const char* kDataIllustrationCatalogue = "Data\\Illust\\Illust.dat";
constexpr const char* kDataIllustrationFrameCatalogue = "Data\\Illust\\IlstFram.dat";

} // namespace pemtrix
