import '../styles/globals.css';
import { mountPage } from '../lib/mountPage';
import { watchMotionRest } from '../lib/motionRest';
import { App } from './App';

watchMotionRest({ followUser: true });
mountPage('index.html', <App />);
