import '../styles/voicebar.css';
import { mountPage } from '../lib/mountPage';
import { watchMotionRest } from '../lib/motionRest';
import { VoicebarPage } from './VoicebarPage';

// The bar never takes the focus, so only its visibility counts.
watchMotionRest({ followUser: false });
mountPage('voicebar.html', <VoicebarPage />);
