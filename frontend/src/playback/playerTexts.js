// The player library's own texts (its tooltips, its error display) in the
// interface's language. The library ships Simplified Chinese, Hong Kong
// Chinese, Japanese and Korean beside its English; Traditional Chinese as
// Taiwan writes it is the Hong Kong pack with Taiwan's words.
import zhCn from 'xgplayer/es/lang/zh-cn.js';
import zhHk from 'xgplayer/es/lang/zh-hk.js';
import jp from 'xgplayer/es/lang/jp.js';
import kr from 'xgplayer/es/lang/kr.js';

const zhTw = {
    LANG: 'zh-tw',
    TEXT: {
        ...zhHk.TEXT,
        ERROR_TYPES: {
            ...zhHk.TEXT.ERROR_TYPES,
            network: { code: 1, msg: '影片下載錯誤' },
        },
        HAVE_NOTHING: '沒有關於影音是否就緒的資訊',
        NETWORK_NO_SOURCE: '找不到影音來源',
        MEDIA_ERR_NETWORK: '下載錯誤',
        MEDIA_ERR_SRC_NOT_SUPPORTED: '不支援的影音格式',
        ERROR: '網路連線似乎出了問題',
        FULLSCREEN_TIPS: '全螢幕',
        EXITFULLSCREEN_TIPS: '離開全螢幕',
        CSSFULLSCREEN_TIPS: '劇院模式',
        EXITCSSFULLSCREEN_TIPS: '離開劇院模式',
        SCREENSHOT: '擷取畫面',
        MINI_DRAG: '按住即可拖曳影片',
        REFRESH_TIPS: '請再試一次',
        REFRESH: '重新整理',
    },
};

// Interface language → the library's language.
const LIBRARY_LANGUAGE = { 'zh-CN': 'zh-cn', 'zh-TW': 'zh-tw', en: 'en', ja: 'jp', ko: 'kr' };

export const libraryLanguage = (code) => LIBRARY_LANGUAGE[code] ?? 'en';

// Once, before the first player is built: a player copies the registered
// packs when it is made.
let registered = false;
export function registerPlayerTexts(I18N) {
    if (registered) return;
    registered = true;
    for (const pack of [zhCn, zhTw, jp, kr]) I18N.use(pack);
}
